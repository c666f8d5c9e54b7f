/*
 * Turns text into a JSON tree, or into an error message that starts with the file's path. The text
 * is read first, then scanned for its nesting in a single pass, and only then parsed. Exceptions
 * of the JSON library end here as an error string and a false result. For an oversized number, a
 * helper works back from the parser's message to a line and key.
 */
#include "platform/data/JsonResource.h"

#include <algorithm>

#include "platform/data/Resources.h"

namespace Dravik {

namespace {
// "line N, field "key": " for the number the parser's message quotes, or "" when it
// cannot be found.
std::string NumberOverflowPlace(std::string_view text, std::string_view message) {
    const size_t open = message.find('\''), close = message.rfind('\'');
    if (open == std::string_view::npos || close <= open + 1) return {};
    const size_t at = text.find(message.substr(open + 1, close - open - 1));
    if (at == std::string_view::npos) return {};
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    std::string place = "line " + std::to_string(line);
    // The key of the value: the last "...": before it, when nothing but a list opening
    // stands between them.
    size_t colon = text.find_last_not_of(" \t\r\n[", at == 0 ? 0 : at - 1);
    // For "size": [1e999] the search steps back over the bracket to the colon and names size; for
    // [1, 1e999] it stops at the comma, so only the line is given.
    if (colon != std::string_view::npos && text[colon] == ':') {
        const size_t endQuote = text.find_last_not_of(" \t\r\n", colon - 1);
        if (endQuote != std::string_view::npos && text[endQuote] == '"' && endQuote > 0) {
            const size_t startQuote = text.rfind('"', endQuote - 1);
            if (startQuote != std::string_view::npos)
                place += ", field \"" + std::string(text.substr(startQuote + 1, endQuote - startQuote - 1)) + "\"";
        }
    }
    return place + ": ";
}
} // namespace

int JsonNesting(std::string_view text, int limit, int* lineOver) {
    int depth = 0, deepest = 0, line = 1;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (c == '\n') ++line;
        // Brackets inside a string do not count, and a backslash hides the character after it, so
        // \" does not end the string.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // The result here is limit + 1: with a limit of 1, {"a":[ returns 2 at the second
            // bracket. lineOver is written in this case only.
            if (depth > limit) {
                if (lineOver) *lineOver = line;
                return depth;
            }
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

bool ParseDataJson(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error) {
    int line = 0;
    if (JsonNesting(text, kMaxJsonNesting, &line) > kMaxJsonNesting) {
        error = label + ": lists and objects nested more than " + std::to_string(kMaxJsonNesting) +
                " deep (line " + std::to_string(line) + ")";
        return false;
    }
    try {
        // A parse that throws leaves out as it was. parse_error derives from exception, so its
        // handler has to come first.
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = label + ": not valid JSON: " + e.what();
        return false;
    } catch (const nlohmann::json::exception& e) {
        // A number too large for any type ("1e999"): the parser names only the number;
        // find where it stands and under which key.
        error = label + ": " + NumberOverflowPlace(text, e.what()) + "a number too large to read (" + e.what() + ")";
        return false;
    }
    return true;
}

bool ReadJsonResource(const std::string& path, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!Resources::ReadText(path, text, error)) {
        // Only a failed read gets the path here; ParseDataJson puts it in front of its own
        // messages.
        error = path + ": " + error;
        return false;
    }
    return ParseDataJson(text, path, out, error);
}

} // namespace Dravik
