// Any bytes as a replay file: the recording reads, or it is refused with one line
// naming the file and the line. Anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/InputRecord.h"

using namespace Dravik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    App::InputRecord record;
    std::string error;
    if (!record.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error)) {
        if (error.find("fuzz.txt") == std::string::npos || error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    // What reads back writes out and reads again to the same text.
    App::InputRecord again;
    if (!again.Parse(record.Text(), "again.txt", error) || again.Text() != record.Text()) __builtin_trap();
    return 0;
}
