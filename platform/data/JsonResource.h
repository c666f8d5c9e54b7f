// Reads a data file as JSON for the asset loaders: one place that turns a missing file,
// a file nested too deep or a syntax error into the one-line message every loader
// reports ("path: why").
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Dravik {

// The deepest nesting of lists and objects a data file may have. The deepest shipped
// file (the game scene) has 14; a scene object with its components and children takes
// two levels per level of the hierarchy, so this allows about 60 levels of objects.
constexpr int kMaxJsonNesting = 128;

// False with `error` = "<path>: <what is wrong>" when the file is missing, outside the
// data folder, not a regular file, too large, nested deeper than kMaxJsonNesting, or
// not valid JSON (the message then carries the parser's position).
bool ReadJsonResource(const std::string& path, nlohmann::json& out, std::string& error);

// The same for text already read; `label` names it in the message.
bool ParseDataJson(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error);

// The deepest nesting in `text` (outside strings), found in one pass without parsing;
// stops counting past `limit` and gives the line where it went past.
int JsonNesting(std::string_view text, int limit, int* lineOver = nullptr);

} // namespace Dravik
