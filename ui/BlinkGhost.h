// The place of an object that blinks: while the tutorial has the object switched off, a
// pale see-through copy of its meshes (and their ground shadows) stands where it was, so
// a player sees the object flash, not vanish. The copy is made from the object as it is
// drawn just before it goes off, as its sibling, so it stands exactly where it stood.
#pragma once

#include "platform/scene/SceneObject.h"

namespace Dravik::Source {

class BlinkGhost {
public:
    // How the copy looks: each mesh's colour washed towards white and made see-through.
    static constexpr float kWash = 0.6f;
    static constexpr float kAlpha = 0.45f;

    // Call while `target` is still shown: copies what it draws and shows the copy.
    void ShowFor(SceneObject& target);
    // Takes the copy away (at once from the screen; its objects go at the end of the frame).
    void Hide();
    bool Shown() const { return static_cast<bool>(root_); }

private:
    Ref<SceneObject> root_;
};

} // namespace Dravik::Source
