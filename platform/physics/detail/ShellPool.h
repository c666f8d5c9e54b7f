// Private to platform/physics: the one owner of the shells of colliders and bodies.
// A shell given back is emptied (its Bullet object and shapes go at once) and kept for
// the next one, so colliders and bodies coming and going cost no heap once the pool
// has grown to the level's size. Ragdoll parts own their shells themselves.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/detail/Shell.h"

namespace Dravik::physics_detail {

class ShellPool {
public:
    ShellPool() = default;
    ShellPool(const ShellPool&) = delete;
    ShellPool& operator=(const ShellPool&) = delete;

    // An empty shell, kept by the pool until given back.
    Shell& Take() {
        if (free_.empty()) {
            owned_.push_back(std::make_unique<Shell>());
            // Room for every shell to be free at once (grown with the owned list), so
            // giving one back in play never allocates.
            free_.reserve(owned_.capacity());
            return *owned_.back();
        }
        Shell* s = free_.back();
        free_.pop_back();
        return *s;
    }
    // Back to the pool; it must be out of the Bullet world already. Its lists keep
    // their room: the next body built in it (a level's thousand, after a restart) fills
    // them without asking the heap.
    void Give(Shell& s) {
        s.object.reset(); // before the shapes it points at
        s.shapes.clear();
        std::vector<ShellCollider> children = std::move(s.children);
        std::vector<std::unique_ptr<btCollisionShape>> shapes = std::move(s.shapes);
        std::vector<Collider*> members = std::move(s.members);
        children.clear();
        members.clear();
        s = Shell();
        s.children = std::move(children);
        s.shapes = std::move(shapes);
        s.members = std::move(members);
        free_.push_back(&s);
    }

private:
    std::vector<std::unique_ptr<Shell>> owned_; // every shell ever made, in use or free
    std::vector<Shell*> free_;
};

} // namespace Dravik::physics_detail
