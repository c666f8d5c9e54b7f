#include "platform/web/PageStatus.h"

#include <emscripten.h>

EM_JS(void, dravik_show_status, (const char* line), {
    var text = UTF8ToString(line);
    console.error(text);
    var status = document.getElementById('status');
    if (status) {
        status.textContent = text; // text, never markup: the line may quote the address
        status.hidden = false;
    }
});

namespace Dravik::Web {

void ShowPageStatus(const std::string& line) { dravik_show_status(line.c_str()); }

} // namespace Dravik::Web
