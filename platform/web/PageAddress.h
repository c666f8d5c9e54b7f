// The page's address parameters (?level=3&autoplay), decoded, in the order written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Dravik::Web {

using PageParameters = std::vector<std::pair<std::string, std::string>>;

// "?level=3&autoplay&lang=Russian" -> {"level","3"}, {"autoplay",""}, {"lang","Russian"}.
PageParameters AddressParameters();

} // namespace Dravik::Web
