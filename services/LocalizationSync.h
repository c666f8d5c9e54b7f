// Keeps the current font in step with the language: on every language change it loads
// the font named for that language in dicLangFont from "Fonts/<name>" and makes it
// LocalizationManager's CurFont. Font names must stay inside "Fonts/".
#pragma once

#include <map>
#include <string>

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {
// A dictionary of text by text, written in files as a JSON object.
template <> struct FieldCodec<std::map<std::string, std::string>> {
    static void Read(const Json& j, std::map<std::string, std::string>& v, ReadContext& ctx) {
        if (!j.is_object()) ctx.Fail("an object of name -> text", j);
        v.clear();
        for (auto& [key, value] : j.items()) {
            if (!value.is_string()) ctx.Fail("text for \"" + key + "\"", value);
            v[key] = value.get<std::string>();
        }
    }
    static Json Write(const std::map<std::string, std::string>& v, WriteContext&) {
        return Json(v);
    }
};
} // namespace Dravik

namespace Dravik::Localization {

class LocalizationSync : public Dravik::Component {
    DRAVIK_COMPONENT(LocalizationSync)
public:
    std::map<std::string, std::string> dicLangFont; // language -> font name under "Fonts/"

    static void Describe(Fields<LocalizationSync>& f) {
        f.Add("dicLangFont", &LocalizationSync::dicLangFont);
    }

    void OnLocalizationChangedHandler();
    // "Fonts/<name>", or empty with `error` filled when the name would leave "Fonts/".
    static std::string FontPath(const std::string& name, std::string& error);

    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace Dravik::Localization
