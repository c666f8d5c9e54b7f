// Reads a data file as JSON for the asset loaders: one place that turns a missing file
// or a syntax error into the one-line message every loader reports ("path: why").
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Dravik {

// False with `error` = "<path>: <what is wrong>" when the file is missing, outside the
// data folder, or not valid JSON (the message then carries the parser's position).
bool ReadJsonResource(const std::string& path, nlohmann::json& out, std::string& error);

} // namespace Dravik
