// Any bytes as a font file: either the font is refused with its one line, or everything
// the game asks of a font (metrics, kerning, layout, glyphs baked into the atlas) reads
// within its bytes. Anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Font.h"

using namespace Dravik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::shared_ptr<Font> font = Font::FromBytes(std::vector<unsigned char>(data, data + size), "fuzz.ttf", error);
    if (!font) {
        if (error.find("fuzz.ttf") == std::string::npos || error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    const std::u32string text = U"Hello, World! Привет 0123 AVAWTo ffi";
    (void)font->Layout(text, 40, 200);
    (void)font->Kerning(U'A', U'V', 40);
    for (char32_t c : text) (void)font->Bake(c, 32);
    return 0;
}
