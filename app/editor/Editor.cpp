/*
 * Runs the level editor: it turns keys and pointer input into edits on the scene and draws the
 * panel, markers and selection over it. Open must succeed first, since it sets up the camera,
 * shelf and palette the rest relies on. Each Frame handles input against the current view and then
 * ticks the scene; Draw builds the overlay from the result. A drag changes objects live between
 * Press and Release and is recorded once at the end, while turns by key and deletions run as
 * commands straight away. Play and Check only leave a request for the owner of the editor.
 */
#include "app/editor/Editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/editor/EditMode.h"
#include "app/editor/LevelWriter.h"
#include "field/MonoPathFollower.h"
#include "flow/LayerDefault.h"
#include "field/TransformConstraint.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Input.h"
#include "platform/path/BezierPath.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/Picking.h"
#include "services/LocalizationManager.h"

namespace Dravik::Editor {

namespace {
constexpr uint32_t kOutline = 0xFF9800FF;     // the selected item's box
constexpr uint32_t kHandle = 0xFFFFFFFF;
constexpr uint32_t kPathLine = 0xE1BEE7C0;
constexpr uint32_t kPathPoint = 0xCE93D8FF;
constexpr uint32_t kMarker = 0x80DEEAFF;      // items that draw nothing of their own

float Snap(float v, float step) { return std::round(v / step) * step; }

std::string Number(float v) {
    char buf[32];
    // Values that would round to zero are printed as plain 0.0, so -0.03 does not show as "-0.0".
    std::snprintf(buf, sizeof buf, "%.1f", std::fabs(v) < 0.05f ? 0.0f : v);
    return buf;
}

// The heading of an item's facing in degrees about the vertical, in (-180, 180].
float Heading(const Quat& rotation) {
    const float h = Vec3::HeadingDegrees(rotation * Vec3::Forward());
    // Anything that would print as -180.0 is given as 180, so one direction does not show under
    // two numbers.
    return h <= -179.95f ? 180.0f : h;
}

// A rotation about the vertical only, as the levels hold, in whole degrees (-180, 180].
Quat YawOnly(float degrees) {
    // Rounded before wrapping, so -179.7 becomes -180 and then 180, which stays inside the range.
    float d = std::round(degrees);
    while (d <= -180) d += 360;
    while (d > 180) d -= 360;
    return Quat::Euler(0, d, 0);
}

// The limit allows a tilt of about 0.8 degrees (the cosine of that is 0.9999), enough to absorb
// rounding in a stored rotation.
bool Upright(const Quat& rotation) { return Vec3::Dot(rotation * Vec3::Up(), Vec3::Up()) > 0.9999f; }
} // namespace

Editor::Editor(Scene& scene, int levelIndex, std::string levelFile)
    : scene_(scene), levelIndex_(levelIndex), levelFile_(std::move(levelFile)) {}

Editor::~Editor() {
    // The overlay is not a member of the editor, so what was drawn last would otherwise stay in
    // it.
    if (Input::ScreenWidth() > 0) FrameOverlay().Clear();
}

// A missing text shows its key instead of stopping the editor.
std::string Editor::Text(const std::string& key) {
    try {
        return Localization::LocalizationManager::Localize(key);
    } catch (const std::exception&) {
        return key;
    }
}

// If the arguments do not fit the text, the text is shown with its placeholders unfilled.
std::string Editor::Format(const std::string& key, const std::vector<std::string>& args) {
    try {
        return Localization::FormatComposite(Text(key), args);
    } catch (const std::exception&) {
        return Text(key);
    }
}

bool Editor::Open(std::string& error) {
    SceneObject* level = LevelRoot(scene_);
    if (!level) {
        error = "the game scene built no level to edit (the level manager's holder is empty)";
        return false;
    }
    level_ = level;
    shelf_ = &scene_.CreateObject("Editor Shelf");
    // Removed items are parented here, so being inactive keeps them out of play while their
    // commands can still bring them back.
    shelf_->SetActive(false);
    cameraObject_ = &scene_.CreateObject("Editor Camera");
    camera_ = &cameraObject_->AddComponent<Camera>();
    if (!palette_.Load(scene_, error)) return false;
    std::string fontPath = Localization::LocalizationManager::CurFont();
    if (fontPath.empty()) fontPath = "Fonts/NotoSans";
    std::string fontError;
    font_ = Font::LoadAsset(fontPath, fontError);
    // A font that fails to load does not fail Open; fontError is not passed on to the caller.
    if (!font_) font_ = Font::LoadAsset("Fonts/DejaVuSans", fontError);
    DebugDraw::SetEnabled(true);
    // Forgetting the last size makes the LayoutPanel call inside FrameLevel do its work even if
    // the screen is as large as before.
    laidOutW_ = laidOutH_ = 0;
    FrameLevel();
    // The level as opened counts as the one on disk, so Modified() starts out false.
    commands_.MarkSaved();
    return true;
}

void Editor::ApplyView() {
    if (camera_) view_.ApplyTo(*camera_);
}

// Needs camera_ to be set. The depth is dropped here, so a caller that must know whether a point
// lies in front of the camera asks the camera itself, as FrameLevel does.
Vec2 Editor::ScreenOf(Vec3 world) const {
    const Vec3 s = camera_->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// The ground is the plane at height 0. False means the ray does not meet it, and callers then
// leave things as they are.
bool Editor::GroundAt(Vec2 pixel, Vec3& at) const { return RayHitsGround(ScreenRay(*camera_, pixel), 0, at); }

// ---------------------------------------------------------------- the frame

void Editor::Frame(const EditorInputFrame& input) {
    // The designer drawing is made afresh by every tick and drawn (or dropped) after it.
    DebugDraw::Clear();
    LayoutPanel();
    // Picking and dragging below turn pixels into rays through the camera, so it has to match the
    // view before any input is handled.
    ApplyView();
    HandleKeys(input);
    HandlePointer(input);
    if (SceneObject* s = selected_.Get(); s && !level_.Get()) selected_ = nullptr;
    EditMode::Tick(scene_);
    // HandlePointer does not apply the view after a wheel or pinch zoom; this brings the camera up
    // to date before Draw.
    ApplyView();
}

void Editor::HandleKeys(const EditorInputFrame& input) {
    // An item under the finger stays put for keys until it is let go.
    const bool dragging = drag_.kind == DragKind::Move || drag_.kind == DragKind::Turn || drag_.kind == DragKind::PathPoint;
    for (const KeyStroke& k : input.keys) {
        if (dragging && k.key != Key::F1 && k.key != Key::F12) continue;
        if (k.ctrl) {
            if (k.Is('z') && !k.shift) Undo();
            else if (k.Is('y') || (k.Is('z') && k.shift)) Redo();
            else if (k.Is('s')) Save();
            // With Ctrl held a key ends here whether it matched or not, so Ctrl+F does not also
            // frame the level.
            continue;
        }
        if (k.key == Key::Delete || k.key == Key::Backspace) DeleteSelected();
        else if (k.Is('q')) TurnSelected(-kTurnStep);
        else if (k.Is('e')) TurnSelected(kTurnStep);
        else if (k.Is('f')) FrameLevel();
        else if (k.Is('p')) Play();
        else if (k.Is('c')) Check();
        else if (k.key == Key::Escape) Select(nullptr);
    }
}

void Editor::HandlePointer(const EditorInputFrame& input) {
    // While a finger or button is down, its own position serves as the hover point.
    hover_ = input.pointer.held ? input.pointer.position : input.hover;
    // Right button or two fingers: the ground follows; a pinch zooms about its middle.
    if (input.panHeld) {
        // The first frame of a pan only stores its position; there is no earlier one to move from.
        if (panHeld_) {
            view_.Pan(*camera_, panLast_, input.panPosition);
            ApplyView();
            // The factor is the old spread over the new: fingers going from 100 to 200 apart pass
            // 0.5. Both spreads must be above zero, which also skips the first frame of a pinch.
            if (input.pinchSpread > 0 && spreadLast_ > 0)
                view_.ZoomBy(*camera_, spreadLast_ / input.pinchSpread, input.panPosition);
        }
        if (input.pinchSpread > 0) {
            // The touch became a pinch: whatever the first finger was doing ends here.
            if (pointerHeld_ && !ignoreUntilUp_) Release(drag_.last);
            // Stays set until every finger is up, so the finger left over after a pinch neither
            // drags nor presses anything.
            ignoreUntilUp_ = true;
        }
        panLast_ = input.panPosition;
        spreadLast_ = input.pinchSpread;
        panHeld_ = true;
    } else {
        panHeld_ = false;
        spreadLast_ = 0;
    }
    if (input.wheel != 0) view_.Zoom(*camera_, input.wheel, hover_);

    const bool held = input.pointer.held;
    const Vec2 at = input.pointer.position;
    if (!ignoreUntilUp_) {
        if (held && !pointerHeld_) Press(at);
        else if (held && pointerHeld_) DragTo(at);
        else if (!held && pointerHeld_) Release(at);
    }
    // Cleared after the press handling above, so the frame in which the last finger lifts still
    // does nothing.
    if (!held && !input.panHeld) ignoreUntilUp_ = false;
    pointerHeld_ = held;
}

// Decides what the whole drag will do, in order of priority: panel button, panel, turn handle,
// path point, item, empty ground. The handle and the points come before items because they can lie
// over the selected item or another one.
void Editor::Press(Vec2 pixel) {
    drag_ = {};
    drag_.last = pixel;
    if (const PanelButton* b = panel_.ButtonAt(pixel)) {
        drag_.kind = DragKind::Button;
        drag_.button = b;
        return;
    }
    // A press on the panel beside its buttons leaves the drag at its default kind, so it does not
    // reach the level behind.
    if (panel_.Covers(pixel)) return;
    SceneObject* sel = selected_.Get();
    if (sel && OverTurnHandle(pixel)) {
        drag_.kind = DragKind::Turn;
        drag_.item = sel;
        drag_.start = Placement::Of(*sel);
        return;
    }
    if (const int point = PathPointAt(pixel); point >= 0) {
        // PathPointAt gives an index only when something with a path is selected, so neither
        // pointer needs a test here.
        auto* path = sel->GetComponent<BezierPath>();
        drag_.kind = DragKind::PathPoint;
        drag_.item = sel;
        drag_.pathPoint = point;
        drag_.pointStart = path->points[static_cast<size_t>(point)];
        // Read before the point first moves, because moving it makes the walkers find new places
        // on the curve.
        drag_.walkers = WalkersOf(*path);
        return;
    }
    if (SceneObject* item = ItemAt(pixel)) {
        Select(item);
        drag_.kind = DragKind::Move;
        drag_.item = item;
        drag_.start = Placement::Of(*item);
        drag_.startWorld = item->GetTransform().Position();
        // Without a ground point to measure from, the item is selected but cannot be dragged.
        if (!GroundAt(pixel, drag_.grabGround)) drag_.kind = DragKind::None;
        return;
    }
    // Empty ground: one finger moves the view, and nothing stays selected.
    Select(nullptr);
    drag_.kind = DragKind::Pan;
}

// Items and path points are placed from where the drag began, not from the last frame, so snapping
// errors do not add up. Only panning works from one pixel to the next.
void Editor::DragTo(Vec2 pixel) {
    SceneObject* item = drag_.item.Get();
    switch (drag_.kind) {
    case DragKind::Move: {
        Vec3 ground;
        if (!item || !GroundAt(pixel, ground)) break;
        // The item moves by as much as the ground point does, so it keeps its offset from the
        // finger: an item at x = 2 grabbed at 2.3 and dragged to 3.1 goes to 2.8, before snapping.
        Vec3 world = drag_.startWorld + (ground - drag_.grabGround);
        world.y = drag_.startWorld.y;
        Transform& t = item->GetTransform();
        Vec3 local = t.Parent() ? t.Parent()->InverseTransformPoint(world) : world;
        local.x = Snap(local.x, kGrid);
        local.z = Snap(local.z, kGrid);
        // The local height is copied from the start, not taken from the conversion, so a drag
        // leaves it exactly as it was.
        local.y = drag_.start.position.y;
        t.SetLocalPosition(local);
        break;
    }
    case DragKind::Turn: {
        Vec3 ground;
        if (!item || !GroundAt(pixel, ground)) break;
        const Vec3 d = ground - item->GetTransform().Position();
        // Closer than 0.01 units to the centre, the direction is too uncertain to turn by.
        if (d.x * d.x + d.z * d.z < 1e-4f) break;
        item->GetTransform().SetLocalRotation(YawOnly(Snap(Vec3::HeadingDegrees({d.x, 0, d.z}), kHandleSnap)));
        break;
    }
    case DragKind::PathPoint: {
        auto* path = item ? item->GetComponent<BezierPath>() : nullptr;
        // The path and its points are looked up again on every move, as either may have changed
        // since the press.
        if (!path || drag_.pathPoint >= static_cast<int>(path->points.size())) break;
        Transform& t = item->GetTransform();
        // The ray is met with a level plane at the point's own starting height, not with the
        // ground; otherwise a raised point would slide away from the finger under the tilted view.
        const float height = t.TransformPoint(drag_.pointStart).y;
        Vec3 ground;
        if (!RayHitsGround(ScreenRay(*camera_, pixel), height, ground)) break;
        Vec3 local = t.InverseTransformPoint(ground);
        local.x = Snap(local.x, kGrid);
        local.z = Snap(local.z, kGrid);
        local.y = drag_.pointStart.y;
        path->points[static_cast<size_t>(drag_.pathPoint)] = local;
        // Tells the path its curve has changed, on which the walkers find their places again;
        // Release reads those places.
        path->NotifyChanged();
        break;
    }
    case DragKind::Pan:
        view_.Pan(*camera_, drag_.last, pixel);
        ApplyView();
        break;
    case DragKind::Button:
    case DragKind::None: break;
    }
    // Pan measures from this on the next call, so it is updated only after the drag has been
    // handled.
    drag_.last = pixel;
}

void Editor::Release(Vec2 pixel) {
    // Applies the final position first, as the finger may have moved since the last frame, so that
    // the values recorded below are the ones that stay.
    DragTo(pixel);
    SceneObject* item = drag_.item.Get();
    switch (drag_.kind) {
    case DragKind::Button:
        // A button acts only if the finger comes up on the one it went down on, so sliding off
        // cancels it. Whether it is enabled is asked at release.
        if (const PanelButton* b = panel_.ButtonAt(pixel); b && b == drag_.button && b->enabled) Act(*b);
        break;
    case DragKind::Move:
    case DragKind::Turn:
        // A drag that ends where it started is not recorded and leaves no empty step to undo.
        if (item && !(Placement::Of(*item) == drag_.start)) {
            // Recorded, not run, because the drag has already moved the item.
            commands_.Record(MakePlace(*item, drag_.start, Placement::Of(*item)));
            status_.clear();
        }
        break;
    case DragKind::PathPoint:
        if (auto* path = item ? item->GetComponent<BezierPath>() : nullptr) {
            const Vec3 now = path->points[static_cast<size_t>(drag_.pathPoint)];
            if (Vec3::Distance(now, drag_.pointStart) > 0) {
                // By now each walker stands at its new place on the changed curve, and this fills
                // in the `to` that a redo puts back.
                for (WalkerDistance& w : drag_.walkers)
                    if (auto* f = w.walker.Get()) w.to = f->distanceTravelled;
                commands_.Record(MakeMovePathPoint(*path, drag_.pathPoint, drag_.pointStart, now, std::move(drag_.walkers)));
            }
        }
        break;
    default: break;
    }
    drag_ = {};
}

void Editor::Act(const PanelButton& b) {
    switch (b.action) {
    case Action::Add: {
        // A new item lands where the view looks, on the grid.
        Add(b.kind, view_.Target());
        break;
    }
    case Action::Save: Save(); break;
    case Action::Play: Play(); break;
    case Action::Check: Check(); break;
    case Action::Undo: Undo(); break;
    case Action::Redo: Redo(); break;
    case Action::Delete: DeleteSelected(); break;
    case Action::Frame: FrameLevel(); break;
    case Action::None: break;
    }
}

// ---------------------------------------------------------------- picking

SceneObject* Editor::ItemAt(Vec2 pixel) const {
    SceneObject* level = level_.Get();
    if (!level || !camera_) return nullptr;
    // Transparent renderers and anything not belonging to an item of the level are looked through.
    const auto hits = PickRenderers(scene_, ScreenRay(*camera_, pixel), [&](const MeshRenderer& r) {
        return !r.transparent && ItemOf(r.Object(), *level) != nullptr;
    });
    SceneObject* hit = hits.empty() ? nullptr : ItemOf(hits.front().renderer->Object(), *level);
    // Items that draw nothing are picked by their marker; where a marker lies on another
    // item (the Ball Watch waits at the first player's feet) the nearer centre wins.
    const float reach = 12 * panel_.Scale();
    // A marker has to be within reach and no farther from the pixel than the centre of the item
    // hit. At scale 1, with that centre 8 pixels away, a marker at 5 takes the pick and one at 10
    // does not.
    float best = hit ? Vec2::Distance(ScreenOf(hit->GetTransform().Position()), pixel) : reach;
    for (SceneObject* item : Items(*level)) {
        Bounds b;
        if (ItemBounds(*item, b)) continue;
        const float d = Vec2::Distance(ScreenOf(item->GetTransform().Position()), pixel);
        if (d <= reach && d <= best) best = d, hit = item;
    }
    return hit;
}

// Needs a selected item. Gives the knob's place on the screen and, through `radius`, the size of
// its ring, so drawing and picking use the same numbers.
Vec2 Editor::TurnHandle(float& radius) const {
    SceneObject* item = selected_.Get();
    const Vec3 centre = item->GetTransform().Position();
    const Vec2 c = ScreenOf(centre);
    float r = 0;
    Bounds b;
    if (ItemBounds(*item, b)) {
        const Vec3 lo = b.Min(), hi = b.Max();
        // The three low bits of i choose low or high for x, y and z, which goes through all eight
        // corners of the box.
        for (int i = 0; i < 8; ++i)
            r = std::max(r, Vec2::Distance(c, ScreenOf({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z})));
    }
    const float s = panel_.Scale();
    // At scale 1 an item reaching 50 pixels gets a ring of 62, one reaching 5 gets the least, 26,
    // and one reaching 300 gets the most, 220. The ring so stays easy to grab on tiny items and of
    // a usable size on huge ones.
    radius = std::clamp(r + 12 * s, 26 * s, 220 * s);
    Vec2 d = ScreenOf(centre + item->GetTransform().Forward()) - c;
    // Seen along its facing, an item's forward point falls on its centre and gives no direction; a
    // fixed one is used instead.
    if (d.SqrLength() < 1e-6f) d = {0, 1};
    return c + d.Normalized() * radius;
}

bool Editor::OverTurnHandle(Vec2 pixel) const {
    if (!selected_.Get()) return false;
    float r = 0;
    // The reach of 14 is wider than the drawn knob, whose radius is 8, to make it easier to hit.
    return Vec2::Distance(TurnHandle(r), pixel) <= 14 * panel_.Scale();
}

// The lowest index within reach wins where points overlap, even if a later one is closer. -1 means
// no point, or no path on the selection.
int Editor::PathPointAt(Vec2 pixel) const {
    SceneObject* sel = selected_.Get();
    auto* path = sel ? sel->GetComponent<BezierPath>() : nullptr;
    if (!path) return -1;
    const float reach = 12 * panel_.Scale();
    for (size_t i = 0; i < path->points.size(); ++i)
        if (Vec2::Distance(ScreenOf(sel->GetTransform().TransformPoint(path->points[i])), pixel) <= reach)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- edits

void Editor::Select(SceneObject* item) {
    // Clearing the status lets StatusLines show the selection's own line again.
    selected_ = item;
    status_.clear();
}

bool Editor::TurnSelected(float degrees) {
    SceneObject* item = selected_.Get();
    if (!item) {
        status_ = Text("editor_nothing_selected");
        return false;
    }
    const Placement from = Placement::Of(*item);
    Placement to = from;
    // An upright item gets a clean whole-degree heading: 170 turned by 15 gives 185, stored as
    // -175. A tilted one is turned about the vertical on top of its own rotation, since YawOnly
    // would stand it up.
    to.rotation = Upright(from.rotation) ? YawOnly(Heading(from.rotation) + degrees)
                                         : Quat::AngleAxis(degrees, Vec3::Up()) * from.rotation;
    commands_.Run(MakePlace(*item, from, to));
    status_.clear();
    return true;
}

// Looks only among the level's items, so a Ball Watch lying on the shelf is not found and a new
// keeper gets a fresh one.
SceneObject* Editor::BallWatch() const {
    if (SceneObject* level = level_.Get())
        for (SceneObject* item : Items(*level))
            if (KindOf(*item) == ItemKind::BallWatch) return item;
    return nullptr;
}

bool Editor::DeleteSelected() {
    SceneObject* item = selected_.Get();
    SceneObject* level = level_.Get();
    if (!item || !level) {
        status_ = Text("editor_nothing_selected");
        return false;
    }
    if (KindOf(*item) == ItemKind::BallWatch) {
        // A keeper watching it would point outside the level, and its file could not be read.
        for (auto* keeper : scene_.FindAll<Source::TransformConstraint>())
            if (keeper->target.Get() == item && ItemOf(keeper->Object(), *level)) {
                // The keeper is named so the user knows which one to remove first. Keepers on the
                // shelf do not count, as they are outside the level.
                status_ = Format("editor_ball_watch_in_use", {keeper->Object().Name()});
                return false;
            }
    }
    const std::string name = item->Name();
    // The item is moved to the shelf, not destroyed, so the command can bring the same object
    // back.
    commands_.Run(MakeRemove(*item, *shelf_));
    selected_ = nullptr;
    status_ = Format("editor_removed", {name});
    return true;
}

SceneObject* Editor::Add(ItemKind kind, Vec3 at) {
    SceneObject* level = level_.Get();
    if (!level) return nullptr;
    // A level holds at most one set of gates, so a second is refused before anything is made.
    if (kind == ItemKind::Gates)
        for (SceneObject* item : Items(*level))
            if (KindOf(*item) == ItemKind::Gates) {
                status_ = Text("editor_gates_exist");
                return nullptr;
            }
    // Collects all that this one addition changes, so a single undo takes it all back.
    std::vector<std::unique_ptr<EditCommand>> steps;
    std::string error;
    SceneObject* watch = BallWatch();
    if (kind == ItemKind::Keeper && !watch) {
        // A keeper needs a Ball Watch to follow, so one is made first if the level has none. Its
        // step comes before the keeper's and is therefore undone after it.
        watch = palette_.Make(ItemKind::BallWatch, *level, nullptr, error);
        if (!watch) {
            status_ = error;
            return nullptr;
        }
        steps.push_back(MakeInsert(*watch, *level, *shelf_));
    }
    SceneObject* item = palette_.Make(kind, *level, watch, error);
    if (!item) {
        status_ = error;
        return nullptr;
    }
    Transform& t = item->GetTransform();
    const Vec3 local = level->GetTransform().InverseTransformPoint(at);
    // Snapped in the level's own space, as drags are; the height stays the one the palette gave
    // the copy.
    t.SetLocalPosition({Snap(local.x, kGrid), t.LocalPosition().y, Snap(local.z, kGrid)});
    if (kind == ItemKind::FirstPlayer)
        // One player starts with the ball: the one added now.
        for (SceneObject* other : Items(*level))
            if (other != item && KindOf(*other) == ItemKind::FirstPlayer) {
                auto step = MakeSetFirst(*other->GetComponent<Source::MonoPlayerController>(), false);
                // Done by hand, because the group is recorded below and not run. Undoing the group
                // gives the other player the ball back.
                step->Do();
                steps.push_back(std::move(step));
            }
    steps.push_back(MakeInsert(*item, *level, *shelf_));
    // Record does not run the steps: their effects must be in place by now, and Do is first called
    // on a redo.
    commands_.Record(MakeGroup(std::move(steps)));
    // The copy starts as the loaded level's objects did.
    scene_.RunPendingCreates();
    selected_ = item;
    status_ = Format("editor_added", {item->Name()});
    return item;
}

bool Editor::Undo() {
    if (!commands_.Undo()) {
        status_ = Text("editor_nothing_to_undo");
        return false;
    }
    status_ = Text("editor_undone");
    // Must follow the undo, as only then is it known whether the selected item is still in the
    // level.
    ForgetSelectionOutsideLevel();
    return true;
}

bool Editor::Redo() {
    if (!commands_.Redo()) {
        status_ = Text("editor_nothing_to_redo");
        return false;
    }
    status_ = Text("editor_redone");
    ForgetSelectionOutsideLevel();
    return true;
}

// An undone add or a redone removal takes the selected object out of the level.
void Editor::ForgetSelectionOutsideLevel() {
    if (SceneObject* s = selected_.Get(); s && level_.Get() && !ItemOf(*s, *level_.Get())) selected_ = nullptr;
}

// Fits the whole level into the part of the screen the panel leaves free. It replaces the current
// view, both its target and its distance.
void Editor::FrameLevel() {
    SceneObject* level = level_.Get();
    if (!level || !camera_) return;
    Bounds all;
    bool any = false;
    for (SceneObject* item : Items(*level)) {
        Bounds b;
        // An item that draws nothing still counts, as a single point, so its marker is in view
        // too.
        if (!ItemBounds(*item, b)) b = Bounds(item->GetTransform().Position(), Vec3::Zero());
        if (!any) all = b;
        else all.Encapsulate(b);
        any = true;
    }
    // An empty level has no extent of its own, so a fixed stretch of pitch is shown.
    if (!any) all = Bounds({0, 0, 20}, {12, 1, 40});
    // The pitch is 12 units wide: keep its side lines in view however narrow the layout.
    all.Encapsulate(Vec3{-6.5f, 0, all.center.z});
    all.Encapsulate(Vec3{6.5f, 0, all.center.z});
    // The panel covers the top and bottom of the screen (and the left of a wide one): the
    // level is fitted into what is left. The view is tilted, so the near end looks larger
    // than the far one: the nearest distance at which every corner of the box lands in
    // the free part is searched for, each try centred there.
    LayoutPanel();
    float fx, fy, fw, fh;
    panel_.FreeArea(fx, fy, fw, fh);
    const Vec3 lo = all.Min(), hi = all.Max();
    // Leaves the view at the distance tried, centred in the free part, and tells whether the box
    // fits there.
    auto tryDistance = [&](float distance) {
        view_.Set(all.center, distance);
        ApplyView();
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            // A corner at or behind the near plane has no usable screen position, so the distance
            // counts as too short.
            if (camera_->WorldToScreenPoint(corner).z <= camera_->nearClip) return false;
            const Vec2 p = ScreenOf(corner);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        // Moves the middle of the box's outline on the screen to the middle of the free area.
        view_.Pan(*camera_, {(x0 + x1) / 2, (y0 + y1) / 2}, {fx + fw / 2, fy + fh / 2});
        ApplyView();
        // Leaves at least 3 percent free on each side: in a free width of 1000 the box may take
        // 940.
        return x1 - x0 <= fw * 0.94f && y1 - y0 <= fh * 0.94f;
    };
    // Halves the range 40 times. `far` moves only to distances that fit and `near` only to ones
    // that do not; if nothing fits, `far` stays at the greatest distance, which is then used.
    float near = EditorCamera::kMinDistance, far = EditorCamera::kMaxDistance;
    for (int i = 0; i < 40; ++i) {
        const float mid = (near + far) / 2;
        (tryDistance(mid) ? far : near) = mid;
    }
    // The last distance tried may have been one that did not fit, so the view is set once more to
    // the one chosen.
    tryDistance(far);
}

void Editor::Save() {
    SceneObject* level = level_.Get();
    std::string error;
    if (!level || levelFile_.empty()) {
        status_ = Text("editor_save_failed") + ": " + Text("editor_no_level");
        return;
    }
    if (!App::LevelWriter::Save(*level, levelFile_, error)) {
        status_ = Text("editor_save_failed") + ": " + error;
        return;
    }
    // Reached only when the file was written; after a failure the level still counts as modified
    // and keeps its star in the title.
    commands_.MarkSaved();
    status_ = Format("editor_saved", {levelFile_});
}

// Only one request is held at a time, so a later Play or Check replaces one not yet taken up.
void Editor::Play() { request_ = Request::Play; }

void Editor::Check() {
    // The check plays the level twice headless; the status says so while it runs.
    request_ = Request::Check;
    status_ = Text("editor_checking");
}

// ---------------------------------------------------------------- drawing

void Editor::LayoutPanel() {
    const int w = Input::ScreenWidth(), h = Input::ScreenHeight();
    if (w == laidOutW_ && h == laidOutH_) return;
    // Stored before FrameLevel is called below: that calls LayoutPanel again, which now returns at
    // once instead of going round without end.
    laidOutW_ = w, laidOutH_ = h;
    // This pen draws nothing; it only measures texts so the buttons can be sized to them.
    OverlayPen measure(FrameOverlay(), font_);
    panel_.Layout(w, h, [](const std::string& key) { return Text(key); },
                  [&](const std::string& s, float size) { return measure.TextWidth(s, size); });
    // A wide screen shows the long pitch across it; a turn of the screen frames anew.
    const float yaw = w > h * 1.15f ? -90.0f : 0.0f;
    // The width must exceed the height by 15 percent to count as wide: at a height of 1000, 1150
    // is still tall and 1151 is wide. The view is framed anew only when this choice changes, so
    // other resizes keep the user's view.
    if (yaw != view_.Yaw() && camera_) {
        view_.SetYaw(yaw);
        FrameLevel();
    }
}

// The middle line shows one thing at a time: a status message hides the selection until it is
// cleared, and the hint appears only when there is neither.
std::vector<std::string> Editor::StatusLines() const {
    std::vector<std::string> lines;
    lines.push_back(Format("editor_title", {std::to_string(levelIndex_ + 1), levelFile_}) +
                    (commands_.Modified() ? "  *" : ""));
    if (!status_.empty()) {
        lines.push_back(status_);
    } else if (SceneObject* s = selected_.Get()) {
        const Vec3 p = s->GetTransform().Position();
        lines.push_back(Format("editor_selected", {s->Name(), Text(KindKey(KindOf(*s))), Number(p.x), Number(p.z),
                                                   Number(Heading(s->GetTransform().Rotation()))}));
    } else {
        lines.push_back(Text("editor_hint_select"));
    }
    lines.push_back(Text("editor_help"));
    return lines;
}

void Editor::DrawSelection(OverlayPen& pen) const {
    SceneObject* item = selected_.Get();
    if (!item) return;
    const float s = panel_.Scale();
    Bounds b;
    if (ItemBounds(*item, b)) {
        const Vec3 lo = b.Min(), hi = b.Max();
        Vec2 c[8];
        for (int i = 0; i < 8; ++i) c[i] = ScreenOf({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        // Corners are numbered by bits as above, so each edge joins two numbers that differ in one
        // bit: 1 along x, 2 along y, 4 along z.
        const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : edges) pen.Line(c[e[0]], c[e[1]], 2 * s, kOutline);
    }
    float radius = 0;
    const Vec2 knob = TurnHandle(radius);
    const Vec2 centre = ScreenOf(item->GetTransform().Position());
    pen.Ring(centre, radius, 1.5f * s, 0xFFFFFF90);
    pen.Line(centre, knob, 1.5f * s, 0xFFFFFF90);
    pen.Disc(knob, 8 * s, kOutline);
    pen.Disc(knob, 4 * s, kHandle);
    if (auto* path = item->GetComponent<BezierPath>()) {
        Vec2 prev{};
        for (size_t i = 0; i < path->points.size(); ++i) {
            const Vec2 p = ScreenOf(item->GetTransform().TransformPoint(path->points[i]));
            // Joins the control points with straight lines; this is not the curve itself.
            if (i > 0) pen.Line(prev, p, 1.5f * s, kPathLine);
            prev = p;
        }
        for (size_t i = 0; i < path->points.size(); ++i) {
            const Vec2 p = ScreenOf(item->GetTransform().TransformPoint(path->points[i]));
            // Every third point (0, 3, 6) is one the curve passes through and is drawn larger; the
            // two between are its handles.
            const float h = (i % 3 == 0 ? 7 : 5) * s;
            pen.FillRect(p.x - h, p.y - h, 2 * h, 2 * h, i % 3 == 0 ? kPathPoint : 0x7B1FA2FF);
        }
    }
}

void Editor::DrawMarkers(OverlayPen& pen) const {
    SceneObject* level = level_.Get();
    if (!level) return;
    const float s = panel_.Scale();
    for (SceneObject* item : Items(*level)) {
        Bounds b;
        // The same test as in ItemAt, so the items that show a marker are the ones that can be
        // picked by it.
        if (ItemBounds(*item, b)) continue;
        const Vec2 p = ScreenOf(item->GetTransform().Position());
        const float r = 9 * s;
        pen.Line({p.x - r, p.y}, {p.x, p.y + r}, 2 * s, kMarker);
        pen.Line({p.x, p.y + r}, {p.x + r, p.y}, 2 * s, kMarker);
        pen.Line({p.x + r, p.y}, {p.x, p.y - r}, 2 * s, kMarker);
        pen.Line({p.x, p.y - r}, {p.x - r, p.y}, 2 * s, kMarker);
        pen.Text(item->Name(), p.x + r + 4 * s, p.y - 5 * s, 12 * s, kMarker);
    }
}

void Editor::BuildOverlay() {
    LayoutPanel();
    // Release reads these flags, so a click is judged by what was possible when the panel was last
    // drawn.
    panel_.SetEnabled(Action::Undo, commands_.CanUndo());
    panel_.SetEnabled(Action::Redo, commands_.CanRedo());
    panel_.SetEnabled(Action::Delete, selected_.Get() != nullptr);
    // A full glyph atlas starts again mid-frame; the frame is then made once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t resets = Font::AtlasResets();
        // Emptied on every attempt, or the second would draw over the first one's shapes.
        FrameOverlay().Clear();
        OverlayPen pen(FrameOverlay(), font_);
        DrawMarkers(pen);
        DrawSelection(pen);
        panel_.Draw(pen, StatusLines(), drag_.kind == DragKind::Button ? drag_.button : nullptr, hover_);
        // An unchanged count means all glyphs drawn are still in the atlas. After the second
        // attempt the overlay is kept either way, so a text too large for the atlas cannot hold up
        // the frame.
        if (Font::AtlasResets() == resets) break;
    }
}

void Editor::Draw(Renderer& renderer) {
    // The overlay is filled before the draw stage runs, so that it shows this frame's state.
    BuildOverlay();
    renderer.SetViewCamera(camera_);
    renderer.RunStage(SystemStage::Draw, 0);
}

} // namespace Dravik::Editor
