// Base of the interface elements that draw (Image, Text): a colour, a tint that buttons
// set while pressed or disabled, and whether the element catches the pointer. The
// UiSystem calls Populate once per frame with the element's placement on screen.
#pragma once

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/OverlayBuilder.h"
#include "platform/ui/RectTransform.h"

namespace Dravik {

struct GraphicContext {
    Affine2D toScreen;   // own rectangle space -> screen pixels
    Rect rect;           // own rectangle
    float alpha = 1;     // product of the opacity groups above
    float pixelsPerUnit = 1; // screen pixels per unit of the element's own space
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void SetColor(Color c) { color = c; }
    void SetTint(Color c) { tint_ = c; }
    Color Tint() const { return tint_; }
    // The rectangle on this element's object (looked up again when the scene's hierarchy
    // changed), or null.
    RectTransform* Rect() const;
    // The opacity groups on this element and above it, kept for the per-frame questions.
    OpacityChain& Groups() const { return groups_; }

    virtual void Populate(OverlayBuilder& out, const GraphicContext& ctx) = 0;

protected:
    // colour x tint x group alpha as 0xRRGGBBAA.
    uint32_t VertexColor(const GraphicContext& ctx) const;
    // Transforms polygons from own space to screen (in place) and appends them.
    void Emit(OverlayBuilder& out, const GraphicContext& ctx, const OverlayImage* image, PolygonList& polys) const;

private:
    Color tint_ = Color::White();
    mutable OpacityChain groups_;
    mutable RectTransform* rect_ = nullptr;
    mutable uint64_t rectVersion_ = ~uint64_t{0};
};

} // namespace Dravik
