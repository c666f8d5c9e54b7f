#include "platform/web/PageAddress.h"

#include <emscripten.h>

#include <cstdlib>

// The browser decodes the address (percent escapes, '+'); each name and value is handed
// over on a line of its own, with line breaks inside them turned into spaces.
// (No backslash escapes in here: this toolchain copies the text into JSON unescaped.)
EM_JS(char*, dravik_address_parameters, (), {
    var newline = String.fromCharCode(10);
    var oneLine = function(text) { return text.split(String.fromCharCode(13)).join(' ').split(newline).join(' '); };
    var lines = [];
    new URLSearchParams(window.location.search).forEach(function(value, name) {
        lines.push(oneLine(name), oneLine(value));
    });
    return stringToNewUTF8(lines.join(newline));
});

namespace Dravik::Web {

PageParameters AddressParameters() {
    char* raw = dravik_address_parameters();
    std::string text = raw ? raw : "";
    std::free(raw);
    PageParameters out;
    if (text.empty()) return out;
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2) out.emplace_back(lines[i], lines[i + 1]);
    return out;
}

} // namespace Dravik::Web
