// Raw Bullet beside the game, for the frame cost figures: worlds of plain Bullet objects
// that share the game world's shapes and a pair filter (the game's own, so exactly the
// pairs the game's rules need meet; or one pairing everything, for comparison), stepped
// with no engine around them.
//
// ShadowMirror follows the game frame by frame: the same objects, each frame started
// from the game's state before the frame and stepped as often as the game stepped, with
// every kinematic body at the pose the game gave it for that step. It does the Bullet
// work the game asked for, moving bodies and all. StillMirror is a copy of the bodies as
// they stand, stepped on with the kinematic ones left where they are: the figure the
// benchmark gave before the shadow, kept beside it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>


namespace Dravik::Bench {

class ShadowMirror {
public:
    ShadowMirror(btDiscreteDynamicsWorld& game, btOverlapFilterCallback& filter);
    ~ShadowMirror();
    ShadowMirror(const ShadowMirror&) = delete;
    ShadowMirror& operator=(const ShadowMirror&) = delete;

    // Notes the state of the game's objects before a frame (not timed).
    void BeforeFrame();
    // After a frame of `steps` physics steps: takes on the objects the game has now,
    // starts them from the noted state and steps. Returns the seconds spent in what a
    // game on raw Bullet would do too: placing the kinematic bodies, stepping, reading
    // the poses and the touching points.
    double AfterFrame(int steps, float dt);
    btDiscreteDynamicsWorld& World() { return *world_; }

private:
    struct Noted {
        btTransform world, interpolation;
        btVector3 linear, angular;
        int activation = 0;
        btScalar deactivationTime = 0;
    };
    // What a copy was made from: when any of it changes, the copy is made again.
    struct Source {
        const btCollisionShape* shape = nullptr;
        void* user = nullptr;
        int flags = 0;
        int group = 0, mask = 0;
        btScalar invMass = 0;
        bool operator==(const Source&) const = default;
    };
    struct Entry {
        std::unique_ptr<btCollisionObject> copy;
        Source made;
        Noted noted;
        uint64_t notedIn = 0; // the frame its state was noted in
        uint64_t seenIn = 0;  // the last frame the game still had its object
    };
    static Source SourceOf(const btCollisionObject& o);
    void Remove(Entry& e);
    double Step(float dt);

    btDiscreteDynamicsWorld& game_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unordered_map<const btCollisionObject*, Entry> entries_;
    std::vector<const btCollisionObject*> gone_;
    std::vector<btCollisionObject*> kinematic_;
    std::vector<btTransform> kinematicPoses_;
    std::vector<btTransform> poses_;
    uint64_t frame_ = 0;
    long long touching_ = 0;
};

// Times a world's own simulation steps from inside Bullet (its internal tick callbacks):
// set on the game world and on the shadow, the two should show the same work.
class TickClock {
public:
    explicit TickClock(btDiscreteDynamicsWorld& world);
    ~TickClock();
    TickClock(const TickClock&) = delete;
    TickClock& operator=(const TickClock&) = delete;
    double MicrosecondsPerTick() const { return ticks_ ? seconds_ / static_cast<double>(ticks_) * 1e6 : 0; }

private:
    static void Before(btDynamicsWorld* world, btScalar);
    static void After(btDynamicsWorld* world, btScalar);
    btDiscreteDynamicsWorld& world_;
    double started_ = 0, seconds_ = 0;
    long long ticks_ = 0;
};

class StillMirror {
public:
    StillMirror() = default;
    ~StillMirror();
    StillMirror(const StillMirror&) = delete;
    StillMirror& operator=(const StillMirror&) = delete;
    // Copies the game's bodies as they stand now.
    void Build(btDiscreteDynamicsWorld& game, btOverlapFilterCallback& filter);
    // One step and what any game reads after it: the poses and the touching points.
    void Step(float dt);

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<btTransform> poses_;
    long long touching_ = 0;
};

} // namespace Dravik::Bench
