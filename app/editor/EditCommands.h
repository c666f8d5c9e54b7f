// Every edit the level editor makes is a command on one stack, so each can be undone
// and redone in order: placing (moving, turning), removing and adding items, moving a
// path point, and handing the ball to another first player. A command holds checked
// references; one whose object is gone does nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {
class BezierPath;
}
namespace Dravik::Source {
class MonoPlayerController;
class MonoPathFollower;
}

namespace Dravik::Editor {

class EditCommand {
public:
    virtual ~EditCommand() = default;
    virtual void Do() = 0; // also what Redo runs
    virtual void Undo() = 0;
};

class CommandStack {
public:
    // Runs the command and keeps it; whatever was undone before can no longer be redone.
    void Run(std::unique_ptr<EditCommand> command);
    // Keeps a command whose effect is already in place (a drag moved the item live).
    void Record(std::unique_ptr<EditCommand> command);
    bool Undo(); // false when there is nothing to undo
    bool Redo(); // false when there is nothing to redo
    bool CanUndo() const { return !done_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    size_t DoneCount() const { return done_.size(); }
    // The level as it is now is the one on disk; Modified() is false until the next edit
    // (or an undo back past this point).
    void MarkSaved() { savedAt_ = static_cast<long>(done_.size()); }
    bool Modified() const { return savedAt_ != static_cast<long>(done_.size()); }
    // The level differs from the file though no command here made the difference (the
    // editor came back from a run with unsaved edits).
    void MarkUnsaved() { savedAt_ = -1; }

private:
    std::vector<std::unique_ptr<EditCommand>> done_, undone_;
    long savedAt_ = 0; // done_.size() when saved; -1 once that state cannot come back
};

// A local position and rotation of an item.
struct Placement {
    Vec3 position;
    Quat rotation;
    static Placement Of(const SceneObject& object);
    void ApplyTo(SceneObject& object) const;
    bool operator==(const Placement& o) const;
};

std::unique_ptr<EditCommand> MakePlace(SceneObject& item, Placement from, Placement to);
// Moves the item between the level and `shelf` (an inactive holder outside the level):
// a removed item keeps everything it had and comes back at its place in the file order.
std::unique_ptr<EditCommand> MakeRemove(SceneObject& item, SceneObject& shelf);
// The reverse: `item` waits on the shelf and Do puts it into `level` at `index` (-1: last).
std::unique_ptr<EditCommand> MakeInsert(SceneObject& item, SceneObject& level, SceneObject& shelf, int index = -1);
// Moving a point takes the path's walkers to the nearest place on the new curve; the
// command keeps where each stood along it before and after (`walkersFrom`, read before
// the point moved), so an undo puts them back exactly.
struct WalkerDistance {
    Ref<Source::MonoPathFollower> walker;
    float from = 0, to = 0; // distanceTravelled
};
std::vector<WalkerDistance> WalkersOf(const BezierPath& path); // `from` filled, `to` = `from`
std::unique_ptr<EditCommand> MakeMovePathPoint(BezierPath& path, int index, Vec3 from, Vec3 to,
                                               std::vector<WalkerDistance> walkers = {});
std::unique_ptr<EditCommand> MakeSetFirst(Source::MonoPlayerController& player, bool first);
// Several commands as one step (Undo runs them backwards).
std::unique_ptr<EditCommand> MakeGroup(std::vector<std::unique_ptr<EditCommand>> commands);

} // namespace Dravik::Editor
