// Any bytes as a translation table: the rows load or the parser throws TableError
// with its one line; then every translation goes through the text formatter, which
// either formats or throws std::invalid_argument. Anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "services/LocalizationManager.h"

using namespace Dravik::Localization;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LanguageTable table;
    try {
        ParseTable(std::string(reinterpret_cast<const char*>(data), size), "fuzz.csv", table);
    } catch (const TableError& e) {
        if (std::string(e.what()).find("fuzz.csv") == std::string::npos) __builtin_trap(); // names the file
    }
    for (auto& [language, rows] : table) {
        for (auto& [key, text] : rows) {
            try {
                (void)FormatComposite(text, {"1", "two"});
            } catch (const std::invalid_argument&) {
            }
            (void)LocalizationManager::ReplaceMarkers(text);
        }
    }
    return 0;
}
