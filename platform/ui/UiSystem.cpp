#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Input.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiIndex.h"
#include "platform/ui/Widgets.h"

namespace Dravik {

UiSystem::UiSystem(Scene& scene) : scene_(scene), index_(UiIndex::Of(scene)) {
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
        index_.bodies.Kept(scene_, bodies_, bodiesVersion_);
        for (RigidBody2D* body : bodies_)
            if (body->IsActiveAndEnabled()) body->ApplyPendingMove();
        break;
    case SystemStage::Draw:
        RunLayout();
        SyncTransforms();
        if (Renderer::DrawsOverlay(scene_)) {
            BuildOverlay(FrameOverlay());
        } else {
            // Headless: nothing shows the overlay, but a pressed button still looks (and
            // is scaled) as it would when drawn.
            FrameOverlay().Clear();
            UpdateButtonLooksUndrawn();
        }
        break;
    default: break;
    }
}

void UiSystem::SyncTransforms() {
    index_.rects.Kept(scene_, rects_, rectsVersion_); // looked up again only when the scene changed
    // One pass: each rectangle's layout is checked once, however many children ask for it.
    uint64_t pass = index_.layoutPass = ++index_.lastLayoutPass;
    const uint64_t hierarchy = scene_.HierarchyVersion();
    for (RectTransform* rt : rects_) rt->SyncInPass(pass, hierarchy);
    index_.layoutPass = 0;
}

// ---------------------------------------------------------------- order

// The walk visits the root canvases' trees in order. Recording, it notes what each
// object carries; otherwise it checks that it meets the same objects in the same order
// (a sibling moved, or a root canvas switched, breaks that) and reads the notes: the
// enabled flags and sorting orders are read live each time.
bool UiSystem::Walk(Transform& t, size_t layer, bool isRoot, bool record) const {
    SceneObject& o = t.Object();
    if (!o.ActiveSelf()) return true;
    if (record) {
        WalkNode n{&t, nullptr, nullptr, 0, 0, 0, 0};
        NoteObject(o, n);
        walkNodes_.push_back(n);
    } else if (walkCursor_ >= walkNodes_.size() || walkNodes_[walkCursor_].transform != &t) {
        return false;
    }
    const WalkNode& n = walkNodes_[walkCursor_++];
    if (!isRoot) {
        Canvas* c = n.canvas;
        if (c && c->Enabled() && c->overrideSorting) {
            if (layerCount_ == layers_.size()) layers_.emplace_back();
            layers_[layerCount_].sorting = c->sortingOrder;
            layers_[layerCount_].items.clear();
            layers_[layerCount_].buttons.clear();
            layer = layerCount_++;
        }
    }
    for (uint32_t i = n.firstGraphic; i < n.endGraphic; ++i)
        if (Graphic* g = walkGraphics_[i]; g->Enabled() && !g->Expired()) {
            layers_[layer].items.push_back(g);
            layers_[layer].buttons.push_back(n.button);
        }
    for (Transform* child : t.Children())
        if (!Walk(*child, layer, false, record)) return false;
    return true;
}

bool UiSystem::WalkCanvases(bool record) const {
    layerCount_ = 0;
    walkCursor_ = 0;
    if (record) {
        walkNodes_.clear();
        walkGraphics_.clear();
    }
    walkRoots_.clear();
    index_.canvases.Kept(scene_, drawCanvases_, drawCanvasesVersion_);
    for (Canvas* c : drawCanvases_) {
        if (!c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        walkRoots_.push_back(c);
        if (layerCount_ == layers_.size()) layers_.emplace_back();
        layers_[layerCount_].sorting = c->sortingOrder;
        layers_[layerCount_].items.clear();
        layers_[layerCount_].buttons.clear();
        if (!Walk(c->GetTransform(), layerCount_++, true, record)) return false;
    }
    return walkCursor_ == walkNodes_.size();
}

void UiSystem::NoteObject(SceneObject& o, WalkNode& n) const {
    const auto& comps = o.Components();
    n.firstGraphic = uint32_t(walkGraphics_.size());
    n.firstOrder = uint32_t(walkOrders_.size());
    // The last record's note holds while the object has the same components, none of them
    // destroyed since: what it carries is then what a look-up would find again.
    auto at = std::lower_bound(lastByTransform_.begin(), lastByTransform_.end(), n.transform,
                               [](const auto& e, const Transform* t) { return e.first < t; });
    bool same = at != lastByTransform_.end() && at->first == n.transform;
    const WalkNode* last = same ? &lastNodes_[at->second] : nullptr;
    if (same && last->endOrder - last->firstOrder == comps.size()) {
        for (size_t i = 0; i < comps.size() && same; ++i)
            same = comps[i]->CreationOrder() == lastOrders_[last->firstOrder + i] && !comps[i]->Expired();
    } else {
        same = false;
    }
    for (auto& comp : comps) walkOrders_.push_back(comp->CreationOrder());
    n.endOrder = uint32_t(walkOrders_.size());
    if (same) {
        n.canvas = last->canvas;
        n.button = last->button;
        walkGraphics_.insert(walkGraphics_.end(), lastGraphics_.begin() + last->firstGraphic,
                             lastGraphics_.begin() + last->endGraphic);
    } else {
        n.canvas = o.GetComponent<Canvas>();
        n.button = o.GetComponent<Button>();
        // A destroyed one is freed later without another structure change: never note it.
        for (auto& comp : comps)
            if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && !g->Expired()) walkGraphics_.push_back(g);
    }
    n.endGraphic = uint32_t(walkGraphics_.size());
}

void UiSystem::RecordWalk() const {
    // The notes made now are copied from the last ones where they still hold.
    lastNodes_.swap(walkNodes_);
    lastGraphics_.swap(walkGraphics_);
    lastOrders_.swap(walkOrders_);
    walkOrders_.clear();
    lastByTransform_.clear();
    for (size_t i = 0; i < lastNodes_.size(); ++i) lastByTransform_.push_back({lastNodes_[i].transform, uint32_t(i)});
    std::sort(lastByTransform_.begin(), lastByTransform_.end());
    WalkCanvases(true);
    walkVersion_ = scene_.StructureVersion();
    walkHierarchy_ = scene_.HierarchyVersion();
    walkButtons_.clear();
    for (const WalkNode& n : walkNodes_)
        if (n.button && n.firstGraphic != n.endGraphic) walkButtons_.push_back(n);
}

bool UiSystem::WalkNoted() const {
    if (walkHierarchy_ != scene_.HierarchyVersion() || !WalkCanvases(false)) return false;
    walkVersion_ = scene_.StructureVersion();
    return true;
}

void UiSystem::BuildDrawList() const {
    if (!WalkNoted()) RecordWalk();
    // Layers by sorting order, equal ones in the order met (an insertion sort: a few layers,
    // and std::stable_sort would take a buffer each frame).
    layerOrder_.clear();
    for (size_t i = 0; i < layerCount_; ++i) {
        size_t j = layerOrder_.size();
        layerOrder_.push_back(i);
        while (j > 0 && layers_[layerOrder_[j - 1]].sorting > layers_[i].sorting) {
            layerOrder_[j] = layerOrder_[j - 1];
            --j;
        }
        layerOrder_[j] = i;
    }
    drawList_.clear();
    drawButtons_.clear();
    for (size_t i : layerOrder_) {
        drawList_.insert(drawList_.end(), layers_[i].items.begin(), layers_[i].items.end());
        drawButtons_.insert(drawButtons_.end(), layers_[i].buttons.begin(), layers_[i].buttons.end());
    }
}

std::vector<Graphic*> UiSystem::DrawList() const {
    std::vector<Graphic*> out;
    DrawList(out);
    return out;
}

void UiSystem::DrawList(std::vector<Graphic*>& out) const {
    BuildDrawList();
    out = drawList_;
}

SceneObject* UiSystem::Raycast(Vec2 screen) const {
    BuildDrawList();
    const std::vector<Graphic*>& list = drawList_;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        RectTransform* rt = g->Rect();
        if (!g->raycastTarget || !rt || !rt->ContainsScreenPoint(screen)) continue;
        if (!g->Groups().BlocksPointer(g->Object())) continue;
        return &g->Object();
    }
    Vec2 world;
    if (screenToWorld_ && screenToWorld_(screen, world)) {
        std::vector<Collider2D*>& colliders = colliders_;
        index_.colliders.Kept(scene_, colliders, collidersVersion_);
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
    // The member list serves the outermost send; one sent from inside a handler takes its own.
    std::vector<HandlerEntry> nested;
    std::vector<HandlerEntry>& handlers = sendDepth_ == 0 ? handlers_ : nested;
    handlers.clear();
    for (auto& c : target->Components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) handlers.push_back({Ref<Component>(c.get()), h});
    ++sendDepth_;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{sendDepth_};
    for (size_t i = 0; i < handlers.size(); ++i) {
        PointerHandler* h = handlers[i].handler;
        Component* c = handlers[i].component.Get();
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
    index_.canvases.Kept(scene_, canvases_, canvasesVersion_);
    for (Canvas* c : canvases_) {
        if (!c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        Vec2 size = c->Size();
        if (!c->layoutDirty_ && size == c->laidOutSize_) continue;
        c->layoutDirty_ = false;
        c->laidOutSize_ = size;
        layoutComponents_.clear();
        c->Object().GetComponentsInChildren(layoutComponents_, false);
        controllers_.clear();
        for (Component* comp : layoutComponents_)
            if (auto* l = dynamic_cast<LayoutSelfController*>(comp); l && comp->IsActiveAndEnabled())
                controllers_.push_back({Ref<Component>(comp), l});
        for (size_t i = 0; i < controllers_.size(); ++i)
            if (LayoutSelfController* l = controllers_[i].controller; controllers_[i].component)
                scene_.Invoke(*controllers_[i].component.Get(), [&] { l->SetLayoutHorizontal(); });
        for (size_t i = 0; i < controllers_.size(); ++i)
            if (LayoutSelfController* l = controllers_[i].controller; controllers_[i].component)
                scene_.Invoke(*controllers_[i].component.Get(), [&] { l->SetLayoutVertical(); });
    }
}

// A button's look depends on nothing but the button and the groups above it, and it sets
// its own object's graphic only, so the drawing order does not matter here: what matters
// is which buttons the drawing walk would meet (and how many times, once per enabled
// graphic on their object). That set changes only with the scene's structure, the root
// canvases being walked and the graphics' enabled flags; the sibling order does not
// change it. So the tree is walked again only when the structure or the walked root
// canvases changed (and noted anew only when the walk meets other objects than the
// notes, or the hierarchy changed), and each frame reads the few noted buttons' flags.
void UiSystem::UpdateButtonLooksUndrawn() {
    bool same = walkVersion_ == scene_.StructureVersion();
    if (same) {
        index_.canvases.Kept(scene_, drawCanvases_, drawCanvasesVersion_);
        size_t k = 0;
        for (Canvas* c : drawCanvases_) {
            if (!c->IsActiveAndEnabled() || !c->IsRoot()) continue;
            if (k == walkRoots_.size() || walkRoots_[k] != c) {
                same = false;
                break;
            }
            ++k;
        }
        same = same && k == walkRoots_.size();
    }
    if (!same && !WalkNoted()) RecordWalk();
    for (const WalkNode& n : walkButtons_) {
        if (!n.button->Enabled()) continue;
        for (uint32_t i = n.firstGraphic; i < n.endGraphic; ++i)
            if (Graphic* g = walkGraphics_[i]; g->Enabled() && !g->Expired()) n.button->UpdateLook();
    }
}

void UiSystem::BuildOverlay(Overlay2D& out) {
    Sprites::Trim();
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t resets = Font::AtlasResets();
        out.Clear();
        OverlayBuilder builder(out, polygons_);
        BuildDrawList();
        for (size_t i = 0; i < drawList_.size(); ++i) {
            Graphic* g = drawList_[i];
            if (Button* b = drawButtons_[i]; b && b->Enabled()) b->UpdateLook();
            RectTransform* rt = g->Rect();
            if (!rt) continue;
            GraphicContext ctx;
            ctx.toScreen = rt->LocalToScreen();
            ctx.rect = rt->GetRect();
            ctx.alpha = g->Groups().Alpha(g->Object());
            ctx.pixelsPerUnit = std::max(ctx.toScreen.ScaleX(), ctx.toScreen.ScaleY());
            if (ctx.alpha <= 0) continue;
            scene_.Invoke(*g, [&] { g->Populate(builder, ctx); });
        }
        if (Font::AtlasResets() == resets) return; // a full atlas started again: draw the frame anew
    }
}

} // namespace Dravik
