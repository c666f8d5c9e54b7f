#include "platform/ui/RectTransform.h"

#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiIndex.h"

namespace Dravik {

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
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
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
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    return t.LocalEulerAngles().z;
}

// Own space -> screen for any object of an interface tree.
Affine2D ObjectToScreen(const Transform& t) {
    if (auto* rt = t.Object().GetComponent<RectTransform>()) return rt->LocalToScreen();
    Vec3 s = t.LocalScale(), p = t.LocalPosition();
    Affine2D local = Affine2D::TRS({p.x, p.y}, ZDegrees(t), {s.x, s.y});
    return t.Parent() ? ObjectToScreen(*t.Parent()) * local : local;
}

Rect ScreenRect() { return Rect{0, 0, float(Input::ScreenWidth()), float(Input::ScreenHeight())}; }

} // namespace

void RectTransform::OnConstruct() { UiIndex::Of(GetScene()).rects.Add(*this, stamp_); }

void RectTransform::OnDestroy() {
    if (auto* index = GetScene().FindExtension<UiIndex>()) index->rects.Remove(*this);
}

void RectTransform::Resolve() const {
    uint64_t version = GetScene().StructureVersion();
    if (version == resolvedVersion_) return;
    resolvedVersion_ = version;
    Canvas* c = Object().GetComponent<Canvas>();
    rootCanvasOn_ = c && c->IsRoot() ? c : nullptr;
    parentRect_ = nullptr;
    parentIsRect_ = false;
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (auto* rt = p->Object().GetComponent<RectTransform>()) {
            parentRect_ = rt;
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
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* c = t->Object().GetComponent<Canvas>()) found = c;
    return found;
}

Vec2 RectTransform::LocalScale() const {
    Vec3 s = GetTransform().LocalScale();
    return {s.x, s.y};
}

Rect RectTransform::GetRect() const {
    if (Canvas* root = RootCanvasOnSelf()) {
        Vec2 size = root->Size();
        return Rect{-size.x / 2, -size.y / 2, size.x, size.y};
    }
    RectTransform* parent = ParentRect();
    Rect p = parent ? parent->GetRect() : ScreenRect();
    Vec2 size{p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

namespace {
Vec2 AnchorReference(const RectTransform& rt) {
    RectTransform* parent = rt.ParentRect();
    Rect p = parent ? parent->GetRect() : ScreenRect();
    Vec2 lo{p.x + p.width * rt.anchorMin.x, p.y + p.height * rt.anchorMin.y};
    Vec2 hi{p.x + p.width * rt.anchorMax.x, p.y + p.height * rt.anchorMax.y};
    return {lo.x + (hi.x - lo.x) * rt.pivot.x, lo.y + (hi.y - lo.y) * rt.pivot.y};
}
} // namespace

void RectTransform::Sync() const {
    Transform& t = GetTransform();
    Vec3 local = t.LocalPosition();
    if (Canvas* root = RootCanvasOnSelf()) {
        // The root canvas covers the screen: centred, scaled by the canvas scale.
        auto* self = const_cast<RectTransform*>(this);
        Vec2 size = root->Size();
        self->sizeDelta = size;
        self->anchorMin = self->anchorMax = {0, 0};
        self->pivot = {0.5f, 0.5f};
        float s = root->ScaleFactor();
        Vec2 centre{Input::ScreenWidth() / 2.0f, Input::ScreenHeight() / 2.0f};
        self->anchoredPosition = centre;
        t.SetLocalPosition({centre.x, centre.y, local.z});
        t.SetLocalScale({s, s, t.LocalScale().z});
        written_ = centre;
        synced_ = true;
        return;
    }
    Vec2 ref = AnchorReference(*this);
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
        float s = root->ScaleFactor();
        return Affine2D::TRS({Input::ScreenWidth() / 2.0f, Input::ScreenHeight() / 2.0f}, 0, {s, s});
    }
    const Transform& t = GetTransform();
    Affine2D local = Affine2D::TRS(written_, ZDegrees(t), LocalScale());
    if (parentIsRect_) return parentRect_->LocalToScreen() * local;
    return t.Parent() ? ObjectToScreen(*t.Parent()) * local : local;
}

Vec2 RectTransform::Position() const { return LocalToScreen().Apply({0, 0}); }

void RectTransform::SetPosition(Vec2 screen) {
    Sync();
    const Transform& t = GetTransform();
    Affine2D parent = t.Parent() ? ObjectToScreen(*t.Parent()) : Affine2D{};
    Affine2D inv;
    if (!parent.Invert(inv)) return;
    Vec2 local = inv.Apply(screen);
    SetAnchoredPosition(anchoredPosition + (local - written_));
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
    Affine2D inv;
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
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.height});
    out[2] = m.Apply({r.x + r.width, r.y + r.height});
    out[3] = m.Apply({r.x + r.width, r.y});
}

} // namespace Dravik
