/*
 * Turns the page's name and value pairs into an argument list and has ParseOptions judge it, so
 * both ways in share one parser.
 */
#include "app/PageOptions.h"

namespace Dravik::App {

PageOptionsResult OptionsFromPage(const std::vector<std::pair<std::string, std::string>>& parameters) {
    PageOptionsResult out;
    std::vector<std::string> args;
    for (const auto& [name, value] : parameters) {
        if (name == "level" || name == "lang") {
            // An empty value stays an empty argument: the parser names it as such.
            args.push_back("--" + name);
            // Name and value go in as two arguments: level=3 becomes "--level", "3".
            args.push_back(value);
        } else if (name == "autoplay") {
            if (value.empty() || value == "1" || value == "true") args.push_back("--autoplay");
            else if (value != "0" && value != "false") {
                // Judged here because the flag is passed on without a value; returning early
                // leaves the options empty, which marks failure.
                out.parsed.error = "dravik: ?autoplay expects no value, 1 or 0, got \"" + value + "\"";
                return out;
            }
        } else {
            out.warnings.push_back("dravik: the address parameter \"" + name +
                                   "\" is not the game's (it knows level, autoplay and lang); left alone");
        }
    }
    out.parsed = ParseOptions(args);
    return out;
}

} // namespace Dravik::App
