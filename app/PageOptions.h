// The web page's address parameters as the command line's options: ?level=N is
// --level N, ?autoplay is --autoplay, ?lang=Russian is --lang Russian. A bad value gets
// the same one line the flag gets. Other parameters (a link's tracking tags) are not the
// game's: they are named in a warning and left alone.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"

namespace Dravik::App {

struct PageOptionsResult {
    ParseResult parsed;
    std::vector<std::string> warnings; // one line per parameter left alone
};

PageOptionsResult OptionsFromPage(const std::vector<std::pair<std::string, std::string>>& parameters);

} // namespace Dravik::App
