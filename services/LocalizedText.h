// Shows the translation of LocalizationKey on the text label of its scene object, in the
// current font, and refreshes whenever the language changes. A lookup that fails leaves
// the label as it was; a label whose first lookup fails does not listen for changes.
#pragma once

#include <string>

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik::Localization {

class LocalizedText : public Dravik::Component {
    DRAVIK_COMPONENT(LocalizedText)
public:
    std::string LocalizationKey;

    static void Describe(Fields<LocalizedText>& f) {
        f.Add("LocalizationKey", &LocalizedText::LocalizationKey);
    }

    // Sets the label's text and font; throws when the key, the language or the label is missing.
    void Localize();

    void OnCreate() override;
    void OnDestroy() override;

private:
    void HandleLocalizationChanged();
    bool subscribed_ = false;
};

} // namespace Dravik::Localization
