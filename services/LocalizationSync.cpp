/*
 * Switches the current font whenever the language changes. OnCreate checks each configured font
 * and then subscribes to LocalizationChanged; the handler looks up the new language in
 * dicLangFont, turns the name into a path with FontPath, tries to load it and hands the path to
 * LocalizationManager. Bad entries throw at creation, but later they are only logged, so a
 * language change goes on.
 */
#include "services/LocalizationSync.h"

#include <exception>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/data/Asset.h"
#include "platform/ui/Font.h"
#include "services/LocalizationManager.h"

namespace Dravik::Localization {

void LocalizationSync::OnCreate() {
    // Every font named here is read at start: a damaged one stops the start with its
    // line instead of leaving the labels blank later.
    for (const auto& [language, name] : dicLangFont) {
        std::string error;
        const std::string path = FontPath(name, error);
        const std::string where = "LocalizationSync on \"" + Object().Name() + "\": dicLangFont[\"" + language + "\"]: ";
        if (path.empty()) throw std::runtime_error(where + error);
        try {
            // The result is dropped: the call is made to find out whether the font loads. A throw
            // here also leaves the component unsubscribed, since Subscribe comes last.
            AssetCache<Font>::Get(path);
        } catch (const std::exception& e) {
            throw std::runtime_error(where + e.what());
        }
    }
    LocalizationManager::LocalizationChanged.Subscribe(
        Delegate::Bind<&LocalizationSync::OnLocalizationChangedHandler>(this));
}

// Stays subscribed for its whole life, and not a moment longer.
void LocalizationSync::OnDestroy() {
    // The delegate must be bound to the same method and object as in OnCreate to match that
    // subscription.
    LocalizationManager::LocalizationChanged.Unsubscribe(
        Delegate::Bind<&LocalizationSync::OnLocalizationChangedHandler>(this));
}

std::string LocalizationSync::FontPath(const std::string& name, std::string& error) {
    auto refuse = [&](const char* why) {
        error = "font name \"" + name + "\" " + why + "; expected a font file name inside Fonts/";
        return std::string();
    };
    if (name.empty()) return refuse("is empty");
    if (name.front() == '/') return refuse("is absolute");
    if (name.find('\\') != std::string::npos) return refuse("contains a backslash");
    if (name.find(':') != std::string::npos) return refuse("contains ':'");
    // Matches two dots anywhere, so a name such as "a..b.ttf" is refused as well as "../a.ttf". A
    // plain subfolder such as "latin/a.ttf" passes.
    if (name.find("..") != std::string::npos) return refuse("would leave the folder");
    return "Fonts/" + name;
}

void LocalizationSync::OnLocalizationChangedHandler() {
    const std::string& language = LocalizationManager::Language();
    std::string where = "LocalizationSync on \"" + Object().Name() + "\": ";
    auto it = dicLangFont.find(language);
    if (it == dicLangFont.end()) {
        // The font stays as it was; the labels still take the new language.
        Log::Error(where + "dicLangFont has no font for " + language + "; expected an entry \"" +
                   language + "\"");
        return;
    }
    std::string error;
    std::string path = FontPath(it->second, error);
    if (path.empty()) {
        Log::Error(where + "dicLangFont[\"" + language + "\"]: " + error);
        // Unlike a missing entry, an unusable one clears the font, so labels do not go on using
        // the previous language's font.
        LocalizationManager::SetCurFont({});
        return;
    }
    try {
        // Loaded before the path is published, so CurFont is not set here to a font that failed to
        // load.
        AssetCache<Font>::Get(path);
    } catch (const std::exception& e) {
        Log::Error(where + "dicLangFont[\"" + language + "\"]: " + e.what());
        LocalizationManager::SetCurFont({});
        return;
    }
    LocalizationManager::SetCurFont(path);
}

} // namespace Dravik::Localization
