// What a localized label drives: any component that shows text in a font. The
// interface's own text label (Dravik::Text) is driven directly; other kinds of label
// implement this to be found by LocalizedText on the same scene object.
#pragma once

#include <string>
#include <string_view>

namespace Dravik::Localization {

class ITextTarget {
public:
    virtual ~ITextTarget() = default;
    virtual void SetText(std::string_view text) = 0;
    virtual void SetFont(const std::string& resourcePath) = 0; // empty: the label's default font
};

} // namespace Dravik::Localization
