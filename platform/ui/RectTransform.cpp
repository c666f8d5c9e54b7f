/*
 * Lays out rectangles from their parent's rectangle and keeps the Transform and the anchored
 * position in step. Resolve() finds the parent rectangle and the root canvas, LayOut() computes
 * the rectangle and anchor point from them, and Sync() then reconciles the position fields with
 * the Transform. The screen functions go through Sync() first, so they see current values. Cached
 * results hang on the hierarchy version, the layout pass and bitwise copies of the inputs, which
 * is why const methods write members here.
 */
#include "platform/ui/RectTransform.h"

#include <bit>

#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiIndex.h"

namespace Dravik {

// The result applies `o` first and then this one, so parent * child takes child space to the
// parent's outer space.
Affine2D Affine2D::operator*(const Affine2D& o) const {
    Affine2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

bool Affine2D::Invert(Affine2D& out) const {
    float det = a * d - b * c;
    // A zero scale on one axis ends here; `out` is then left as it was.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    // Uses the inverse's own a to d, so these must be set first. `out` must not be this object,
    // whose fields are still being read.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Affine2D Affine2D::TRS(Vec2 t, float zDegrees, Vec2 s) {
    float r = zDegrees * kDeg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    if (zDegrees == 0) cs = 1, sn = 0;
    return Affine2D{cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

namespace {

float ZDegrees(const Transform& t) {
    Quat q = t.LocalRotation();
    // No vector part means no rotation, so the Euler conversion can be skipped.
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    return t.LocalEulerAngles().z;
}

// Own space -> screen for any object of an interface tree.
Affine2D ObjectToScreen(const Transform& t) {
    // The climb through plain objects ends at the first RectTransform, which continues upwards by
    // itself.
    if (auto* rt = t.Object().GetComponent<RectTransform>()) return rt->LocalToScreen();
    Vec3 s = t.LocalScale(), p = t.LocalPosition();
    Affine2D local = Affine2D::TRS({p.x, p.y}, ZDegrees(t), {s.x, s.y});
    return t.Parent() ? ObjectToScreen(*t.Parent()) * local : local;
}

Rect ScreenRect() { return Rect{0, 0, float(Input::ScreenWidth()), float(Input::ScreenHeight())}; }

} // namespace

void RectTransform::OnConstruct() { UiIndex::Of(GetScene()).rects.Add(*this); }

void RectTransform::OnDestroy() {
    if (auto* index = GetScene().FindExtension<UiIndex>()) index->rects.Remove(*this);
}

void RectTransform::Resolve() const {
    uint64_t version = GetScene().HierarchyVersion();
    if (version == resolvedVersion_) return;
    resolvedVersion_ = version;
    index_ = GetScene().FindExtension<UiIndex>();
    laidOut_ = false; // the parent or the root canvas may be another one now
    checkedPass_ = 0;
    Canvas* c = Object().GetComponent<Canvas>();
    rootCanvasOn_ = c && c->IsRoot() ? c : nullptr;
    parentRect_ = nullptr;
    parentIsRect_ = false;
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (auto* rt = p->Object().GetComponent<RectTransform>()) {
            parentRect_ = rt;
            // The nearest rectangle may sit above plain objects. Layout still uses it, but
            // LocalToScreen() must then include the transforms in between.
            parentIsRect_ = p == GetTransform().Parent();
            break;
        }
}

RectTransform* RectTransform::ParentRect() const {
    Resolve();
    return parentRect_;
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    // Later finds replace earlier ones, so the topmost canvas wins.
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* c = t->Object().GetComponent<Canvas>()) found = c;
    return found;
}

Vec2 RectTransform::LocalScale() const {
    Vec3 s = GetTransform().LocalScale();
    return {s.x, s.y};
}

namespace {
// Equal bit for bit: the same inputs give the same results, signed zeros and NaNs included.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(Vec2 a, Vec2 b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool Same(const Rect& a, const Rect& b) {
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.width, b.width) && Same(a.height, b.height);
}
} // namespace

void RectTransform::SetRect(const Rect& r) const {
    // Children compare this count with the one they last saw to learn that the parent's rectangle
    // changed.
    if (!Same(r, rect_)) ++rectChanges_;
    rect_ = r;
}

bool RectTransform::SettledInPass(uint64_t pass, uint64_t version) const {
    // Whatever Sync() reads: the scene's structure, the parent's rectangle (by its count of
    // changes, once the parent is checked in this pass), the fields against the copies the
    // layout came from, and the Transform and the anchor point against what was written.
    // A root canvas's own rectangle, or one outside any rectangle, lays out from the
    // screen: those always take the full way.
    if (resolvedVersion_ == version && rootCanvasOn_ && synced_) {
        if (!RootSettled()) return false;
        checkedPass_ = pass;
        return true;
    }
    return SettledUnderParent(pass, version);
}

// Sync() runs only if the quick check finds a difference or cannot decide.
void RectTransform::SyncInPassFully(uint64_t pass, uint64_t version) const {
    if (!SettledInPass(pass, version)) Sync();
}

// Compares what Sync() read and wrote for a root canvas with the present values. Local z and z
// scale are left out because Sync() keeps them as they are.
bool RectTransform::RootSettled() const {
    const Canvas& root = *rootCanvasOn_;
    const RootInputs& from = rootFrom_;
    if (Input::ScreenWidth() != from.screenWidth || Input::ScreenHeight() != from.screenHeight ||
        static_cast<int>(root.scaleMode) != from.scaleMode || !Same(root.referenceResolution, from.referenceResolution))
        return false;
    // The fields and the Transform as the sync wrote them (anyone may have set them since).
    const Vec2 size{rect_.width, rect_.height};
    if (!Same(sizeDelta, size) || !Same(anchorMin, Vec2{0, 0}) || !Same(anchorMax, Vec2{0, 0}) ||
        !Same(pivot, Vec2{0.5f, 0.5f}) || !Same(anchoredPosition, written_))
        return false;
    const Transform& t = GetTransform();
    const Vec3 local = t.LocalPosition();
    const Vec3 scale = t.LocalScale();
    return Same(local.x, written_.x) && Same(local.y, written_.y) && Same(scale.x, from.scale) && Same(scale.y, from.scale);
}

void RectTransform::LayOut() const {
    Resolve();
    uint64_t pass = index_ ? index_->layoutPass : 0;
    // Within a pass a rectangle is laid out once; field changes made after that count when the
    // pass number changes or Resolve() clears the mark. Pass 0 turns this shortcut off.
    if (pass != 0 && checkedPass_ == pass) return;
    checkedPass_ = pass;
    if (Canvas* root = rootCanvasOn_) {
        Vec2 size = root->Size();
        // Centred on the origin: a size of 1920 by 1080 starts at (-960, -540).
        SetRect(Rect{-size.x / 2, -size.y / 2, size.x, size.y});
        laidOut_ = false; // the anchor point is not used, the kept copies do not apply
        return;
    }
    Rect p;
    if (parentRect_) {
        // The parent goes first, so the chain is laid out from the top down.
        parentRect_->LayOut();
        p = parentRect_->rect_;
        parentRectSeen_ = parentRect_->rectChanges_;
    } else {
        p = ScreenRect();
    }
    if (laidOut_ && Same(p, fromParent_) && Same(anchorMin, fromAnchorMin_) && Same(anchorMax, fromAnchorMax_) &&
        Same(pivot, fromPivot_) && Same(sizeDelta, fromSizeDelta_))
        return;
    // Anchors give a share of the parent and sizeDelta adds to it. In a parent 800 by 600, anchors
    // (0, 0) to (1, 0) with sizeDelta (-20, 50) give 780 by 50; a centred pivot puts the corner at
    // (-390, -25).
    Vec2 size{p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    SetRect(Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y});
    Vec2 lo{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
    Vec2 hi{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
    // The point between the anchors, at the pivot's share, from which anchoredPosition counts.
    // With the parent above starting at (-400, -300) this is (0, -300).
    anchorReference_ = {lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
    fromParent_ = p;
    fromAnchorMin_ = anchorMin;
    fromAnchorMax_ = anchorMax;
    fromPivot_ = pivot;
    fromSizeDelta_ = sizeDelta;
    laidOut_ = true;
}

Rect RectTransform::GetRect() const {
    LayOut();
    return rect_;
}

// For a rectangle below the root, a Transform moved since the last sync wins over
// anchoredPosition; otherwise the field decides and the Transform follows.
void RectTransform::Sync() const {
    Transform& t = GetTransform();
    Vec3 local = t.LocalPosition();
    LayOut();
    if (Canvas* root = rootCanvasOn_) {
        // The root canvas covers the screen: centred, scaled by the canvas scale. The
        // Transform is written only when that differs from what it holds.
        auto* self = const_cast<RectTransform*>(this);
        Vec2 size{rect_.width, rect_.height}; // root->Size(), as just laid out
        self->sizeDelta = size;
        self->anchorMin = self->anchorMax = {0, 0};
        self->pivot = {0.5f, 0.5f};
        float s = root->ScaleFactor();
        Vec2 centre{Input::ScreenWidth() / 2.0f, Input::ScreenHeight() / 2.0f};
        self->anchoredPosition = centre;
        Vec3 position{centre.x, centre.y, local.z};
        if (!Same(local.x, position.x) || !Same(local.y, position.y)) t.SetLocalPosition(position);
        Vec3 scale = t.LocalScale();
        if (!Same(scale.x, s) || !Same(scale.y, s)) t.SetLocalScale({s, s, scale.z});
        written_ = centre;
        rootFrom_ = {Input::ScreenWidth(), Input::ScreenHeight(), static_cast<int>(root->scaleMode),
                     root->referenceResolution, s};
        synced_ = true;
        return;
    }
    Vec2 ref = anchorReference_;
    // Somebody moved the Transform, so the field takes the move over: with ref (0, -300), a local
    // y set from -270 to -250 makes anchoredPosition.y 50. Before the first sync there is nothing
    // to compare with, and the field wins.
    if (synced_ && (local.x != written_.x || local.y != written_.y))
        const_cast<RectTransform*>(this)->anchoredPosition = Vec2{local.x, local.y} - ref;
    written_ = ref + anchoredPosition;
    synced_ = true;
    if (local.x != written_.x || local.y != written_.y) t.SetLocalPosition({written_.x, written_.y, local.z});
}

Vec2 RectTransform::AnchoredPosition() const {
    Sync();
    return anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    // Takes in an outstanding Transform move first; otherwise the second Sync() would see that
    // move and overwrite p.
    Sync();
    anchoredPosition = p;
    Sync();
}

Vec2 RectTransform::LocalPivotPosition() const {
    Sync();
    return written_;
}

Affine2D RectTransform::LocalToScreen() const {
    Sync();
    if (Canvas* root = rootCanvasOn_) {
        // Built from the screen and the canvas scale alone; objects above the root canvas do not
        // take part.
        float s = root->ScaleFactor();
        return Affine2D::TRS({Input::ScreenWidth() / 2.0f, Input::ScreenHeight() / 2.0f}, 0, {s, s});
    }
    const Transform& t = GetTransform();
    Affine2D local = Affine2D::TRS(written_, ZDegrees(t), LocalScale());
    // A plain parent has to go through ObjectToScreen(), or its own position, rotation and scale
    // would be lost.
    if (parentIsRect_) return parentRect_->LocalToScreen() * local;
    return t.Parent() ? ObjectToScreen(*t.Parent()) * local : local;
}

Vec2 RectTransform::Position() const { return LocalToScreen().Apply({0, 0}); }

void RectTransform::SetPosition(Vec2 screen) {
    // Brings written_ up to date, since the move below is measured from it.
    Sync();
    const Transform& t = GetTransform();
    Affine2D parent = t.Parent() ? ObjectToScreen(*t.Parent()) : Affine2D{};
    Affine2D inv;
    // A parent flattened to no area has no inverse, so the position stays.
    if (!parent.Invert(inv)) return;
    Vec2 local = inv.Apply(screen);
    // Moves by the difference in parent space, which leaves the anchor point out of the sum.
    SetAnchoredPosition(anchoredPosition + (local - written_));
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
    Affine2D inv;
    // On failure `local` is not written.
    if (!LocalToScreen().Invert(inv)) return false;
    local = inv.Apply(screen);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    return ScreenPointToLocalPoint(screen, local) && GetRect().Contains(local);
}

void RectTransform::ScreenCorners(Vec2 out[4]) const {
    Affine2D m = LocalToScreen();
    Rect r = GetRect();
    // Bottom-left, top-left, top-right, bottom-right in the element's own space; rotation or
    // mirroring can place them elsewhere on the screen.
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.height});
    out[2] = m.Apply({r.x + r.width, r.y + r.height});
    out[3] = m.Apply({r.x + r.width, r.y});
}

} // namespace Dravik
