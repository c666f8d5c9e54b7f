// The line under the game on its page: why the game did not start (a bad address
// parameter, damaged data). It also goes to the browser's console.
#pragma once

#include <string>

namespace Dravik::Web {

void ShowPageStatus(const std::string& line);

} // namespace Dravik::Web
