// Interface texts by key, in the device's language. The translation table is loaded on
// the first lookup from every .csv table in the resource folder "Localization" (a header
// row of language names, then one row per key); Russian, Belarusian and Ukrainian
// devices read the Russian column, every other device the English one. Localization is
// not part of the game's own namespace: it sits in Dravik::Localization.
// Lookups that fail throw KeyNotFoundError; a bad table throws TableError at its first
// bad row, keeping the rows before it. Main thread only.
#pragma once

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace Dravik::Localization {

class KeyNotFoundError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// language -> (key -> translation)
using LanguageTable = std::map<std::string, std::map<std::string, std::string>>;

// Adds the rows of one table to `table`; `file` names it in errors.
void ParseTable(std::string text, std::string_view file, LanguageTable& table);

// "{0} of {1}" with each {n} replaced by args[n]; "{{" and "}}" are literal braces.
// Throws std::invalid_argument on a placeholder without a value or a stray brace.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

class LocalizationManager {
public:
    static inline Event LocalizationChanged; // raised on every write of Language
    static inline Event FontChanged;         // raised on every write of CurFont

    static LanguageTable& Dictionary() { return dictionary_; }
    static const std::string& Language() { return language_; }
    static void SetLanguage(std::string language); // raises LocalizationChanged even when unchanged
    // The current font as a resource path ("Fonts/NotoSans"); empty means none.
    static const std::string& CurFont() { return curFont_; }
    static void SetCurFont(std::string resourcePath);

    // Loads every table of the resource folder `path`, unless the table holds a language.
    static void Read(std::string_view path);
    static void AutoLanguage();                          // Language = "English"
    static std::string ReplaceMarkers(std::string text); // "[Newline]" -> line break
    // The language whose column a device set to `systemLanguage` reads.
    static std::string LanguageForDevice(std::string_view systemLanguage);

    static std::string Localize(std::string_view localizationKey);
    template <class... Args>
    static std::string Localize(std::string_view localizationKey, const Args&... args) {
        return FormatComposite(Localize(localizationKey), {TextOf(args)...});
    }
    static std::string GetValue(std::string_view localizationKey, std::string_view column);

    // Back to the state before the first lookup (tests). Subscribers stay.
    static void Reset();

private:
    template <class T> static std::string TextOf(const T& v) {
        std::ostringstream os;
        os << v;
        return os.str();
    }
    static inline LanguageTable dictionary_;
    static inline std::string language_ = "English";
    static inline std::string curFont_;
    static inline bool reading_ = false;
};

} // namespace Dravik::Localization
