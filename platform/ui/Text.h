// A text label: UTF-8 text (Latin, Cyrillic, anything the font covers) in a font asset
// named by resource path, at a size in canvas units, with a colour, an alignment inside
// the element's rectangle, word wrapping at the rectangle's width and a line spacing.
// Without a font it uses "Fonts/DejaVuSans". Labels do not catch the pointer unless
// raycastTarget is set. SetText and SetFont are what localization drives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/data/Reflect.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace Dravik {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
    DRAVIK_COMPONENT(Text)
public:
    static constexpr const char* kDefaultFont = "Fonts/DejaVuSans";

    std::string text;
    Asset<Font> font;
    float fontSize = 40;  // em size in canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1;

    Text() { raycastTarget = false; color = Color{0.2f, 0.2f, 0.2f, 1}; }
    static void Describe(Fields<Text>& f);

    void SetText(std::string_view t) { text = t; }
    const std::string& GetText() const { return text; }
    void SetFont(const std::string& resourcePath) { font = Asset<Font>(resourcePath); }
    // The loaded font (the default one when none is set), or null when it cannot load.
    std::shared_ptr<Font> ResolvedFont() const;
    // Lines and size of the text in the element's rectangle (canvas units).
    TextLayout Measure() const;

    void Populate(OverlayBuilder& out, const GraphicContext& ctx) override;

private:
    mutable bool reported_ = false;
    // The last layout drawn and what it was made from: a label that did not change is
    // not decoded and laid out again each frame.
    std::shared_ptr<Font> laidFont_;
    std::string laidText_;
    float laidSize_ = 0, laidWidth_ = 0, laidSpacing_ = 0;
    std::u32string codepoints_;
    TextLayout layout_;
};

} // namespace Dravik
DRAVIK_ENUM(Dravik::TextAnchor, {"UpperLeft", Dravik::TextAnchor::UpperLeft}, {"UpperCenter", Dravik::TextAnchor::UpperCenter},
            {"UpperRight", Dravik::TextAnchor::UpperRight}, {"MiddleLeft", Dravik::TextAnchor::MiddleLeft},
            {"MiddleCenter", Dravik::TextAnchor::MiddleCenter}, {"MiddleRight", Dravik::TextAnchor::MiddleRight},
            {"LowerLeft", Dravik::TextAnchor::LowerLeft}, {"LowerCenter", Dravik::TextAnchor::LowerCenter},
            {"LowerRight", Dravik::TextAnchor::LowerRight})
