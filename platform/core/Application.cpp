/*
 * Works out the player's language name and the default save folder from environment variables, or
 * the language from the browser in a web build. SystemLanguage takes the override first, then a
 * locale, which LanguageFromLocale cuts down to a lower-case code and looks up in a fixed table.
 * When nothing is set the answers are English and a folder under the working directory.
 */
#include "platform/core/Application.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The browser's language, such as "ru-RU" (a page has no locale variables).
EM_JS(char*, dravik_browser_language, (), {
    var lang = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    return stringToNewUTF8(lang);
});
#endif

namespace Dravik {

std::string Application::LanguageFromLocale(const std::string& locale) {
    // "ru_RU.UTF-8" and "ru-RU" both leave "ru"; without a separator the position is npos and the
    // whole string is kept.
    std::string code = locale.substr(0, locale.find_first_of("_.@-"));
    for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Entry { const char* code; const char* name; };
    static const Entry kNames[] = {
        {"en", "English"}, {"ru", "Russian"}, {"uk", "Ukrainian"}, {"be", "Belarusian"},
        {"de", "German"},  {"fr", "French"},  {"es", "Spanish"},   {"it", "Italian"},
        {"pt", "Portuguese"}, {"pl", "Polish"}, {"tr", "Turkish"}, {"kk", "Kazakh"},
        {"zh", "Chinese"}, {"ja", "Japanese"}, {"ko", "Korean"},
    };
    for (const auto& e : kNames)
        if (code == e.code) return e.name;
    return "Unknown";
}

void Application::SetLanguageOverride(std::string language) { languageOverride_ = std::move(language); }

std::string Application::SystemLanguage() {
    if (!languageOverride_.empty()) return languageOverride_;
#if defined(__EMSCRIPTEN__)
    char* browser = dravik_browser_language();
    const std::string locale = browser ? browser : "";
    // The text was allocated on the heap for this call, so it is freed once copied.
    std::free(browser);
    return locale.empty() ? "English" : LanguageFromLocale(locale);
#endif
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The C and POSIX locales name no language, so the next variable is tried: LC_ALL=C with
        // LANG=de_DE gives German.
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX" && std::string(v).rfind("C.", 0) != 0)
            return LanguageFromLocale(v);
    }
    return "English";
}

std::string Application::DefaultSaveDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/dravik";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/dravik";
    return ".dravik";
}

} // namespace Dravik
