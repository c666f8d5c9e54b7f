/*
 * Fills the label on its own scene object with the translation of LocalizationKey and the current
 * font, once at creation and again on each language change. A failure at creation is thrown to the
 * caller, while one during a language change is logged.
 */
#include "services/LocalizedText.h"

#include <exception>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "services/LocalizationManager.h"
#include "services/TextTarget.h"

namespace Dravik::Localization {

void LocalizedText::OnCreate() {
    // Runs before subscribing: if it throws, no subscription is left behind and subscribed_ stays
    // false, which makes OnDestroy do nothing.
    Localize();
    LocalizationManager::LocalizationChanged.Subscribe(
        Delegate::Bind<&LocalizedText::HandleLocalizationChanged>(this));
    subscribed_ = true;
}

void LocalizedText::OnDestroy() {
    if (!subscribed_) return;
    LocalizationManager::LocalizationChanged.Unsubscribe(
        Delegate::Bind<&LocalizedText::HandleLocalizationChanged>(this));
    subscribed_ = false;
}

void LocalizedText::Localize() {
    // Everything that can fail happens before the label is touched.
    std::string text = LocalizationManager::Localize(LocalizationKey);
    // Read after the lookup, because the first lookup may load the tables and raise
    // LocalizationChanged, on which LocalizationSync can change the font.
    const std::string& font = LocalizationManager::CurFont();
    // An ITextTarget takes precedence; a Text on the same object is then left alone.
    if (auto* target = Object().GetComponent<ITextTarget>()) {
        target->SetText(text);
        target->SetFont(font);
    } else if (auto* label = Object().GetComponent<Text>()) {
        label->SetText(text);
        label->SetFont(font);
    } else {
        throw std::runtime_error("LocalizedText on \"" + Object().Name() +
                                 "\": no text label on this object");
    }
}

// One label that cannot refresh must not keep the others (or whoever changed the
// language) from going on.
void LocalizedText::HandleLocalizationChanged() {
    try {
        Localize();
    } catch (const std::exception& e) {
        Log::Error("LocalizedText on \"" + Object().Name() + "\" (key \"" + LocalizationKey +
                   "\"): " + e.what() + "; the label keeps its text");
    }
}

} // namespace Dravik::Localization
