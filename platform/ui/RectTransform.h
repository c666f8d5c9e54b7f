// The rectangle of an interface element, laid out inside its parent's rectangle:
// anchors (fractions of the parent), a pivot (fraction of itself), an anchored position
// (pivot offset from the anchor point) and a size delta (size beyond the anchors' span).
// It sits beside the object's Transform: the element's local scale and z rotation come
// from the Transform, and the layout writes the pivot's place back into the Transform's
// local position (each frame, and on every read of the rectangle), so both agree. Writing
// the Transform's local position moves the anchored position the same way. Units are
// canvas units; the root canvas maps them to screen pixels (origin bottom-left). Called
// by widgets, layout code and game screens.
//
// The rectangle and the anchor point are kept once worked out, and worked out again when
// the element's anchors, pivot or size delta, its parent's rectangle (or the screen, for
// an element outside any canvas) differ from the values they came from, or the scene's
// hierarchy changed (switching objects on and off does not count). The fields stay public: they are compared with kept copies bit for
// bit, so a kept result is exactly what a fresh pass would give. A read checks the chain
// of parents; during the UiSystem's layout pass each element is checked once, and one
// whose fields, Transform and parent's rectangle (its changes are counted) are as its last
// sync left them is passed over, since a sync would change nothing.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class Canvas;
class UiIndex;

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2D operator*(const Affine2D& o) const; // this after o
    bool Invert(Affine2D& out) const;            // false when singular (a zero scale)
    static Affine2D TRS(Vec2 t, float zDegrees, Vec2 s);
    float ScaleX() const { return std::sqrt(a * a + b * b); }
    float ScaleY() const { return std::sqrt(c * c + d * d); }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // x, y: the lower-left corner
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public Component {
    DRAVIK_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // canvas units
    Vec2 sizeDelta{100, 100}; // canvas units

    static void Describe(Fields<RectTransform>& f) {
        f.Add("anchorMin", &RectTransform::anchorMin).Add("anchorMax", &RectTransform::anchorMax)
            .Add("pivot", &RectTransform::pivot).Add("anchoredPosition", &RectTransform::anchoredPosition)
            .Add("sizeDelta", &RectTransform::sizeDelta);
    }

    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(Vec2 s) { sizeDelta = s; }
    void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; }
    Vec2 LocalScale() const; // x, y of the Transform's local scale

    // The element's rectangle in its own space (the pivot at the origin).
    Rect GetRect() const;
    // Where the pivot sits in the parent's rectangle space.
    Vec2 LocalPivotPosition() const;
    // Own rectangle space -> screen pixels.
    Affine2D LocalToScreen() const;
    Vec2 Position() const;           // the pivot in screen pixels (the "world" position)
    void SetPosition(Vec2 screen);   // moves the pivot there (changes the anchored position)
    Vec2 LocalToScreenPoint(Vec2 local) const { return LocalToScreen().Apply(local); }
    // A screen point (pixels, origin bottom-left) in this rectangle's own space; false
    // when the element has a zero scale.
    bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screen) const;
    // The four corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
    void ScreenCorners(Vec2 out[4]) const;

    RectTransform* ParentRect() const;
    // The root canvas above (or on) this element, or null.
    Canvas* RootCanvas() const;

    void OnConstruct() override;
    void OnDestroy() override;

private:
    friend class UiSystem; // for the layout pass
    void Sync() const; // adopts a Transform local position written by someone else
    // Brings rect_ and anchorReference_ up to date (see the top of the file).
    void LayOut() const;
    // The neighbours found by walking the hierarchy, looked up again only when the
    // scene's hierarchy changed (a parent or a component: none of them asks whether an
    // object is active, so the switches of play leave them found).
    void Resolve() const;
    void SetRect(const Rect& r) const; // counts the changes (for the children's checks)
    // For the UiSystem's layout pass: Sync(), unless what it reads is as it left it (then it
    // would change nothing). `version` is the scene's hierarchy version during the pass.
    // Most rectangles of a frame sit under another one and are settled: that case is
    // checked here, in the pass's loop; the rest (root canvases, anything to sync) go the
    // full way.
    void SyncInPass(uint64_t pass, uint64_t version) const {
        if (!SettledUnderParent(pass, version)) SyncInPassFully(pass, version);
    }
    void SyncInPassFully(uint64_t pass, uint64_t version) const;
    bool SettledInPass(uint64_t pass, uint64_t version) const;
    // SettledInPass for an element under a parent rectangle (no root canvas on it).
    bool SettledUnderParent(uint64_t pass, uint64_t version) const {
        const RectTransform* parent = parentRect_;
        if (resolvedVersion_ != version || rootCanvasOn_ || !laidOut_ || !synced_ || !parent) return false;
        if (parent->checkedPass_ != pass) parent->LayOut();
        if (parent->rectChanges_ != parentRectSeen_) return false;
        if (!SameBits(anchorMin, fromAnchorMin_) || !SameBits(anchorMax, fromAnchorMax_) || !SameBits(pivot, fromPivot_) ||
            !SameBits(sizeDelta, fromSizeDelta_))
            return false;
        const Vec3 local = GetTransform().LocalPosition();
        if (local.x != written_.x || local.y != written_.y || !SameBits(anchorReference_ + anchoredPosition, written_))
            return false;
        checkedPass_ = pass;
        return true;
    }
    // Equal bit for bit (signed zeros and NaNs included), in one compare.
    static bool SameBits(Vec2 a, Vec2 b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
    // The same for a root canvas's own rectangle, which lays out from the screen: settled
    // while the screen, the canvas's scaling and everything the last sync wrote hold.
    bool RootSettled() const;
    Canvas* RootCanvasOnSelf() const { Resolve(); return rootCanvasOn_; }
    // What the layout pass's settled check reads comes first, right after the fields it
    // compares (a rectangle checked twice a frame costs as few cache lines as it can);
    // what only a sync or a root canvas reads comes after.
    mutable uint64_t resolvedVersion_ = ~uint64_t{0};
    mutable RectTransform* parentRect_ = nullptr;
    mutable Canvas* rootCanvasOn_ = nullptr; // a root canvas on this object
    mutable uint64_t checkedPass_ = 0;      // the layout pass that last checked rect_
    mutable uint64_t rectChanges_ = 0;      // counted up whenever rect_ changes (read by the children's checks)
    mutable uint64_t parentRectSeen_ = 0;   // the parent's count when its rectangle was last read
    mutable Vec2 fromAnchorMin_, fromAnchorMax_, fromPivot_, fromSizeDelta_;
    mutable Vec2 written_;
    mutable Vec2 anchorReference_;          // the pivot's place for a zero anchored position
    mutable bool laidOut_ = false;          // rect_ and anchorReference_ were worked out
    mutable bool synced_ = false;
    mutable bool parentIsRect_ = false; // the direct parent carries parentRect_
    mutable Rect rect_;                     // own rectangle
    mutable Rect fromParent_;               // the parent's rectangle they came from
    mutable UiIndex* index_ = nullptr;      // the scene's, for its layout pass number
    // What a root canvas's last sync laid out from: the screen and the canvas's scaling.
    struct RootInputs {
        int screenWidth = -1, screenHeight = -1;
        int scaleMode = -1;
        Vec2 referenceResolution;
        float scale = 0;
    };
    mutable RootInputs rootFrom_;
};

} // namespace Dravik
