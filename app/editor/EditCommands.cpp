/*
 * Carries out the editor's edits and takes them back. CommandStack moves each command between
 * done_ and undone_, with the newest at the back of both, so edits are undone and redone in strict
 * order. The command classes are built only through the Make functions. Placing, path and
 * first-player commands write stored before and after values, not differences, so they give the
 * same result even when a live drag has already made the change. Scene objects are held through
 * Ref and looked up at each use, because a command can outlive them.
 */
#include "app/editor/EditCommands.h"

#include "field/MonoPathFollower.h"
#include "passing/MonoPlayerController.h"
#include "platform/path/BezierPath.h"
#include "platform/scene/Scene.h"

namespace Dravik::Editor {

void CommandStack::Run(std::unique_ptr<EditCommand> command) {
    command->Do();
    Record(std::move(command));
}

// Saved at three edits, then two undone: savedAt_ is 3 and done_ holds 1, so a new edit sets
// savedAt_ to -1. Without that, one more edit would bring the count back to 3 and a different
// level would pass for the saved one. The test has to come before the push, which changes the
// count.
void CommandStack::Record(std::unique_ptr<EditCommand> command) {
    // The state saved may have been among the undone ones: it cannot come back now.
    if (savedAt_ > static_cast<long>(done_.size())) savedAt_ = -1;
    undone_.clear();
    done_.push_back(std::move(command));
}

bool CommandStack::Undo() {
    if (done_.empty()) return false;
    // The command is undone while done_ still owns it; the move on the next line leaves an empty
    // pointer, which pop_back then drops.
    done_.back()->Undo();
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return true;
}

bool CommandStack::Redo() {
    if (undone_.empty()) return false;
    undone_.back()->Do();
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return true;
}

Placement Placement::Of(const SceneObject& object) {
    return {object.GetTransform().LocalPosition(), object.GetTransform().LocalRotation()};
}

void Placement::ApplyTo(SceneObject& object) const {
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalRotation(rotation);
}

// Compares exactly, with no tolerance, so even the smallest drag counts as a change.
bool Placement::operator==(const Placement& o) const {
    return position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
           rotation.x == o.rotation.x && rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
           rotation.w == o.rotation.w;
}

namespace {

class PlaceCommand final : public EditCommand {
public:
    PlaceCommand(SceneObject& item, Placement from, Placement to) : item_(&item), from_(from), to_(to) {}
    void Do() override {
        if (auto* o = item_.Get()) to_.ApplyTo(*o);
    }
    void Undo() override {
        if (auto* o = item_.Get()) from_.ApplyTo(*o);
    }

private:
    Ref<SceneObject> item_;
    Placement from_, to_;
};

// Moves an item between the level and the shelf. Local placements are kept as they are
// (never recomputed through world space), so an undone removal writes the same numbers.
class ShelveCommand final : public EditCommand {
public:
    ShelveCommand(SceneObject& item, SceneObject& level, SceneObject& shelf, int index, bool removes)
        : item_(&item), level_(&level), shelf_(&shelf), index_(index), removes_(removes) {}
    void Do() override { removes_ ? ToShelf() : ToLevel(); }
    void Undo() override { removes_ ? ToLevel() : ToShelf(); }

private:
    void ToShelf() {
        SceneObject* o = item_.Get();
        SceneObject* shelf = shelf_.Get();
        if (!o || !shelf) return;
        // The place is read afresh on each trip to the shelf, since the siblings may have changed
        // since the command was made. It must be read before SetParent, while the index still
        // counts within the level.
        if (level_ && o->GetTransform().Parent() == &level_->GetTransform()) index_ = o->GetTransform().SiblingIndex();
        o->GetTransform().SetParent(&shelf->GetTransform(), false);
    }
    void ToLevel() {
        SceneObject* o = item_.Get();
        SceneObject* level = level_.Get();
        if (!o || !level) return;
        o->GetTransform().SetParent(&level->GetTransform(), false);
        // Set after the parent, because the index counts among the new siblings. A negative index
        // leaves the item where SetParent put it.
        if (index_ >= 0) o->GetTransform().SetSiblingIndex(index_);
    }
    Ref<SceneObject> item_, level_, shelf_;
    int index_;
    bool removes_;
};

class PathPointCommand final : public EditCommand {
public:
    PathPointCommand(BezierPath& path, int index, Vec3 from, Vec3 to, std::vector<WalkerDistance> walkers)
        : path_(&path), index_(index), from_(from), to_(to), walkers_(std::move(walkers)) {}
    void Do() override { Set(to_, false); }
    void Undo() override { Set(from_, true); }

private:
    void Set(Vec3 p, bool back) {
        BezierPath* path = path_.Get();
        // An index outside the points leaves both the curve and the walkers untouched.
        if (!path || index_ < 0 || static_cast<size_t>(index_) >= path->points.size()) return;
        path->points[static_cast<size_t>(index_)] = p;
        path->NotifyChanged();
        // The walkers re-found their place from where they stand; put them where they were.
        for (WalkerDistance& w : walkers_)
            if (auto* f = w.walker.Get()) f->distanceTravelled = back ? w.from : w.to;
    }
    Ref<BezierPath> path_;
    int index_;
    Vec3 from_, to_;
    std::vector<WalkerDistance> walkers_;
};

class SetFirstCommand final : public EditCommand {
public:
    // The old flag is read here, so the command must be made before the flag is changed.
    SetFirstCommand(Source::MonoPlayerController& player, bool first)
        : player_(&player), from_(player.isFirstOnStart), to_(first) {}
    void Do() override {
        if (auto* p = player_.Get()) p->isFirstOnStart = to_;
    }
    void Undo() override {
        if (auto* p = player_.Get()) p->isFirstOnStart = from_;
    }

private:
    Ref<Source::MonoPlayerController> player_;
    bool from_, to_;
};

class GroupCommand final : public EditCommand {
public:
    explicit GroupCommand(std::vector<std::unique_ptr<EditCommand>> commands) : commands_(std::move(commands)) {}
    void Do() override {
        for (auto& c : commands_) c->Do();
    }
    // Steps A, B, C are undone as C, B, A, so each finds the level as it left it.
    void Undo() override {
        for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) (*it)->Undo();
    }

private:
    std::vector<std::unique_ptr<EditCommand>> commands_;
};

} // namespace

std::unique_ptr<EditCommand> MakePlace(SceneObject& item, Placement from, Placement to) {
    return std::make_unique<PlaceCommand>(item, from, to);
}

std::unique_ptr<EditCommand> MakeRemove(SceneObject& item, SceneObject& shelf) {
    Transform* parent = item.GetTransform().Parent();
    SceneObject& level = parent ? parent->Object() : item;
    return std::make_unique<ShelveCommand>(item, level, shelf, item.GetTransform().SiblingIndex(), true);
}

// Undoing an insert goes through ToShelf, which notes the item's index, so a redo returns it to
// that place and not simply to the end.
std::unique_ptr<EditCommand> MakeInsert(SceneObject& item, SceneObject& level, SceneObject& shelf, int index) {
    return std::make_unique<ShelveCommand>(item, level, shelf, index, false);
}

// Finds walkers by comparing the address of the path they follow. The caller must overwrite `to`
// once the point has moved, or a redo would put them back at their old distances.
std::vector<WalkerDistance> WalkersOf(const BezierPath& path) {
    std::vector<WalkerDistance> out;
    for (auto* f : path.Object().GetScene().FindAll<Source::MonoPathFollower>())
        if (f->pathSource.Get() == &path) out.push_back({f, f->distanceTravelled, f->distanceTravelled});
    return out;
}

std::unique_ptr<EditCommand> MakeMovePathPoint(BezierPath& path, int index, Vec3 from, Vec3 to,
                                               std::vector<WalkerDistance> walkers) {
    return std::make_unique<PathPointCommand>(path, index, from, to, std::move(walkers));
}

std::unique_ptr<EditCommand> MakeSetFirst(Source::MonoPlayerController& player, bool first) {
    return std::make_unique<SetFirstCommand>(player, first);
}

std::unique_ptr<EditCommand> MakeGroup(std::vector<std::unique_ptr<EditCommand>> commands) {
    return std::make_unique<GroupCommand>(std::move(commands));
}

} // namespace Dravik::Editor
