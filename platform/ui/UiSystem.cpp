#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Widgets.h"

namespace Dravik {

UiSystem::UiSystem(Scene& scene) : scene_(scene) {
    scene.AddSystem(SystemStage::Input, this, 0);
    scene.AddSystem(SystemStage::Physics, this, -10);
    scene.AddSystem(SystemStage::Draw, this, kDrawOrder);
}

void UiSystem::RunStage(SystemStage stage, float) {
    switch (stage) {
    case SystemStage::Input:
        SyncTransforms();
        DeliverPointer();
        break;
    case SystemStage::Physics:
        for (RigidBody2D* body : scene_.FindAll<RigidBody2D>())
            if (body->IsActiveAndEnabled()) body->ApplyPendingMove();
        break;
    case SystemStage::Draw:
        RunLayout();
        SyncTransforms();
        BuildOverlay(FrameOverlay());
        break;
    default: break;
    }
}

void UiSystem::SyncTransforms() {
    scene_.FindAll(rects_); // kept across frames: no allocation once it has grown
    for (RectTransform* rt : rects_) rt->AnchoredPosition();
}

// ---------------------------------------------------------------- order

namespace {
struct Layer {
    int sorting;
    size_t seq;
    std::vector<Graphic*> items;
};

void Walk(Transform& t, size_t layer, std::vector<Layer>& layers, bool isRoot) {
    SceneObject& o = t.Object();
    if (!o.ActiveSelf()) return;
    if (!isRoot) {
        auto* c = o.GetComponent<Canvas>();
        if (c && c->Enabled() && c->overrideSorting) {
            layers.push_back({c->sortingOrder, layers.size(), {}});
            layer = layers.size() - 1;
        }
    }
    for (auto& comp : o.Components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->Enabled() && !g->Expired()) layers[layer].items.push_back(g);
    for (Transform* child : t.Children()) Walk(*child, layer, layers, false);
}
} // namespace

std::vector<Graphic*> UiSystem::DrawList() const {
    std::vector<Layer> layers;
    for (Canvas* c : scene_.FindAll<Canvas>()) {
        if (!c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        layers.push_back({c->sortingOrder, layers.size(), {}});
        Walk(c->GetTransform(), layers.size() - 1, layers, true);
    }
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.sorting < b.sorting; });
    std::vector<Graphic*> out;
    for (auto& l : layers) out.insert(out.end(), l.items.begin(), l.items.end());
    return out;
}

SceneObject* UiSystem::Raycast(Vec2 screen) const {
    std::vector<Graphic*> list = DrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        RectTransform* rt = g->Rect();
        if (!g->raycastTarget || !rt || !rt->ContainsScreenPoint(screen)) continue;
        if (!OpacityGroup::BlocksPointerOf(g->Object())) continue;
        return &g->Object();
    }
    Vec2 world;
    if (screenToWorld_ && screenToWorld_(screen, world)) {
        std::vector<Collider2D*> colliders = scene_.FindAll<Collider2D>();
        for (auto it = colliders.rbegin(); it != colliders.rend(); ++it)
            if ((*it)->IsActiveAndEnabled() && (*it)->OverlapPoint(world)) return &(*it)->Object();
    }
    return nullptr;
}

// ---------------------------------------------------------------- pointer

SceneObject* FindPointerHandler(SceneObject* start, uint32_t kind) {
    for (Transform* t = start ? &start->GetTransform() : nullptr; t; t = t->Parent())
        for (auto& c : t->Object().Components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->IsActiveAndEnabled() && (h->PointerEvents() & kind))
                return &t->Object();
    return nullptr;
}

void UiSystem::Send(SceneObject* target, uint32_t kind, const PointerEventData& data) {
    if (!target) return;
    // Handlers may add or destroy components: take the list first, check each before the call.
    std::vector<std::pair<Ref<Component>, PointerHandler*>> handlers;
    for (auto& c : target->Components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) handlers.emplace_back(Ref<Component>(c.get()), h);
    // (Plain names, not structured bindings, for the lambda: clang 14 cannot capture those.)
    for (auto& entry : handlers) {
        PointerHandler* h = entry.second;
        Component* c = entry.first.Get();
        if (!c || !c->IsActiveAndEnabled() || !(h->PointerEvents() & kind)) continue;
        scene_.Invoke(*c, [&] {
            switch (kind) {
            case kPointerDown: h->OnPointerDown(data); break;
            case kPointerUp: h->OnPointerUp(data); break;
            case kPointerClick: h->OnPointerClick(data); break;
            case kBeginDrag: h->OnBeginDrag(data); break;
            case kDrag: h->OnDrag(data); break;
            case kEndDrag: h->OnEndDrag(data); break;
            default: break;
            }
        });
    }
}

void UiSystem::DeliverPointer() {
    Vec2 pos = Input::Position();
    PointerEventData data;
    data.position = pos;
    data.delta = tracking_ ? pos - lastPosition_ : Vec2{};
    if (Input::Pressed()) {
        SceneObject* hit = Raycast(pos);
        tracking_ = true;
        dragging_ = false;
        pressPosition_ = pos;
        data.delta = {};
        data.pressPosition = pos;
        data.hit = hit;
        SceneObject* down = FindPointerHandler(hit, kPointerDown);
        clickTarget_ = FindPointerHandler(hit, kPointerClick);
        pressTarget_ = down ? down : clickTarget_.Get();
        dragTarget_ = FindPointerHandler(hit, kBeginDrag | kDrag | kEndDrag);
        Send(down, kPointerDown, data);
    } else if (tracking_ && Input::Held()) {
        data.pressPosition = pressPosition_;
        if (dragTarget_ && !dragging_ && Vec2::Distance(pos, pressPosition_) >= dragThreshold) {
            dragging_ = true;
            data.dragging = true;
            data.hit = Raycast(pos);
            Send(dragTarget_.Get(), kBeginDrag, data);
            // A drag taken by another element ends the press: no click follows.
            if (pressTarget_.Get() != dragTarget_.Get()) {
                Send(pressTarget_.Get(), kPointerUp, data);
                pressTarget_ = nullptr;
                clickTarget_ = nullptr;
            }
            Send(dragTarget_.Get(), kDrag, data);
        } else if (dragging_ && (data.delta.x != 0 || data.delta.y != 0)) {
            data.dragging = true;
            Send(dragTarget_.Get(), kDrag, data);
        }
    } else if (tracking_ && Input::Released()) {
        data.pressPosition = pressPosition_;
        data.dragging = dragging_;
        SceneObject* hit = Raycast(pos);
        data.hit = hit;
        Send(pressTarget_.Get(), kPointerUp, data);
        if (clickTarget_ && FindPointerHandler(hit, kPointerClick) == clickTarget_.Get()) Send(clickTarget_.Get(), kPointerClick, data);
        if (dragging_) Send(dragTarget_.Get(), kEndDrag, data);
        tracking_ = dragging_ = false;
        pressTarget_ = clickTarget_ = dragTarget_ = nullptr;
    } else if (!Input::Held()) {
        tracking_ = false;
    }
    lastPosition_ = pos;
}

// ---------------------------------------------------------------- layout and drawing

void UiSystem::RunLayout() {
    for (Canvas* c : scene_.FindAll<Canvas>()) {
        if (!c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        Vec2 size = c->Size();
        if (!c->layoutDirty_ && size == c->laidOutSize_) continue;
        c->layoutDirty_ = false;
        c->laidOutSize_ = size;
        std::vector<Component*> all;
        c->Object().GetComponentsInChildren(all, false);
        std::vector<std::pair<Ref<Component>, LayoutSelfController*>> controllers;
        for (Component* comp : all)
            if (auto* l = dynamic_cast<LayoutSelfController*>(comp); l && comp->IsActiveAndEnabled())
                controllers.emplace_back(Ref<Component>(comp), l);
        for (auto& entry : controllers)
            if (LayoutSelfController* l = entry.second; entry.first)
                scene_.Invoke(*entry.first.Get(), [&] { l->SetLayoutHorizontal(); });
        for (auto& entry : controllers)
            if (LayoutSelfController* l = entry.second; entry.first)
                scene_.Invoke(*entry.first.Get(), [&] { l->SetLayoutVertical(); });
    }
}

void UiSystem::BuildOverlay(Overlay2D& out) {
    Sprites::Trim();
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t resets = Font::AtlasResets();
        out.Clear();
        OverlayBuilder builder(out);
        for (Graphic* g : DrawList()) {
            if (auto* b = g->Object().GetComponent<Button>(); b && b->Enabled()) b->UpdateLook();
            RectTransform* rt = g->Rect();
            if (!rt) continue;
            GraphicContext ctx;
            ctx.toScreen = rt->LocalToScreen();
            ctx.rect = rt->GetRect();
            ctx.alpha = OpacityGroup::AlphaOf(g->Object());
            ctx.pixelsPerUnit = std::max(ctx.toScreen.ScaleX(), ctx.toScreen.ScaleY());
            if (ctx.alpha <= 0) continue;
            scene_.Invoke(*g, [&] { g->Populate(builder, ctx); });
        }
        if (Font::AtlasResets() == resets) return; // a full atlas started again: draw the frame anew
    }
}

} // namespace Dravik
