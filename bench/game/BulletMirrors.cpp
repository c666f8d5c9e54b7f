/*
 * Builds plain Bullet worlds out of copies of a game world's collision objects, steps them and
 * times the work. Copies share the game's shapes by pointer, so those shapes have to outlive them.
 * The shadow expects BeforeFrame, the game's frame, then AfterFrame, which brings its copies in
 * line with the game, rewinds them to the noted state and runs the timed steps. The still copy
 * needs Build before its first Step. Dispatcher, broadphase and solver are borrowed by each world,
 * so objects leave a world before they are freed.
 */
#include "bench/game/BulletMirrors.h"

#include <chrono>
#include <cstring>

namespace Dravik::Bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Compares raw bytes, so 0 and -0 differ. A false mismatch costs just one redundant placement.
bool SameBits(const btTransform& a, const btTransform& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CopyState(const btCollisionObject& from, btCollisionObject& to) {
    to.setWorldTransform(from.getWorldTransform());
    to.setInterpolationWorldTransform(from.getInterpolationWorldTransform());
    // Forced, because Bullet's ordinary setter refuses to leave the states that disable
    // deactivation or simulation.
    to.forceActivationState(from.getActivationState());
    to.setDeactivationTime(from.getDeactivationTime());
    const btRigidBody* rb = btRigidBody::upcast(&from);
    btRigidBody* copy = btRigidBody::upcast(&to);
    if (rb && copy) {
        copy->setLinearVelocity(rb->getLinearVelocity());
        copy->setAngularVelocity(rb->getAngularVelocity());
    }
}

// A plain Bullet object like `src`, sharing its shape, added to `world` as the game added it.
std::unique_ptr<btCollisionObject> CopyInto(const btCollisionObject& src, btDiscreteDynamicsWorld& world) {
    // The filter values live on the broadphase proxy, so `src` must already be in a world.
    const short group = src.getBroadphaseHandle()->m_collisionFilterGroup;
    const short mask = src.getBroadphaseHandle()->m_collisionFilterMask;
    std::unique_ptr<btCollisionObject> copy;
    if (const btRigidBody* rb = btRigidBody::upcast(&src)) {
        // Bullet stores the inverse: 0.25 gives mass 4, while 0 (static or kinematic) stays 0
        // instead of dividing by zero.
        const btScalar mass = rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0;
        // No motion state: the pose comes from CopyState, and nothing else feeds a kinematic copy
        // its pose during a step.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, const_cast<btCollisionShape*>(rb->getCollisionShape()),
                                                      rb->getLocalInertia());
        auto b = std::make_unique<btRigidBody>(info);
        b->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
        b->setLinearFactor(rb->getLinearFactor());
        b->setAngularFactor(rb->getAngularFactor());
        b->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
        copy = std::move(b);
    } else {
        copy = std::make_unique<btCollisionObject>();
        copy->setCollisionShape(const_cast<btCollisionShape*>(src.getCollisionShape()));
    }
    // Flags go in before the add below, where Bullet sorts static bodies from the others by them.
    copy->setCollisionFlags(src.getCollisionFlags());
    copy->setFriction(src.getFriction());
    copy->setRestitution(src.getRestitution());
    copy->setUserPointer(src.getUserPointer());
    copy->setUserIndex(src.getUserIndex());
    copy->setUserIndex2(src.getUserIndex2());
    // Pose before the add too: adding computes the bounds from it and can already form pairs and
    // ask the filter.
    CopyState(src, *copy);
    if (btRigidBody* b = btRigidBody::upcast(copy.get())) {
        world.addRigidBody(b, group, mask);
        // After the add, since addRigidBody gives a dynamic body the world's gravity and would
        // overwrite its own.
        b->setGravity(btRigidBody::upcast(&src)->getGravity());
    } else {
        world.addCollisionObject(copy.get(), group, mask);
    }
    return copy;
}

std::unique_ptr<btDiscreteDynamicsWorld> MakeWorld(btDiscreteDynamicsWorld& game, btOverlapFilterCallback& filter,
                                                   btCollisionDispatcher& dispatcher, btDbvtBroadphase& broadphase,
                                                   btSequentialImpulseConstraintSolver& solver,
                                                   btDefaultCollisionConfiguration& config) {
    auto world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(game.getGravity());
    // Steps then refresh the bounds of active objects only; whoever moves an inactive one must
    // update its bounds.
    world->setForceUpdateAllAabbs(false);
    world->getPairCache()->setOverlapFilterCallback(&filter);
    return world;
}

// What a game reads after a step: every pose and the touching points.
long long ReadStep(btDiscreteDynamicsWorld& world, btCollisionDispatcher& dispatcher, std::vector<btTransform>& poses) {
    const btCollisionObjectArray& all = world.getCollisionObjectArray();
    poses.resize(static_cast<size_t>(all.size()));
    for (int i = 0; i < all.size(); ++i) poses[static_cast<size_t>(i)] = all[i]->getWorldTransform();
    long long touching = 0;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Manifolds also keep points that are near but apart: a distance of -0.02 or 0.01 counts,
        // 0.03 does not.
        for (int j = 0; j < m->getNumContacts(); ++j) touching += m->getContactPoint(j).getDistance() <= 0.01f;
    }
    return touching;
}

} // namespace

// ---------------------------------------------------------------- shadow

ShadowMirror::ShadowMirror(btDiscreteDynamicsWorld& game, btOverlapFilterCallback& filter) : game_(game) {
    world_ = MakeWorld(game, filter, dispatcher_, broadphase_, solver_, config_);
}

// Members die in reverse order, the copies before the world, whose own destructor would still
// reach for them. Hence they are taken out here.
ShadowMirror::~ShadowMirror() {
    for (auto& [src, e] : entries_) Remove(e);
}

// The values whose change forces a new copy. Shapes and user data compare by address; a property
// added here and to Source triggers a remake as well.
ShadowMirror::Source ShadowMirror::SourceOf(const btCollisionObject& o) {
    Source s;
    s.shape = o.getCollisionShape();
    s.user = o.getUserPointer();
    s.flags = o.getCollisionFlags();
    s.group = o.getBroadphaseHandle()->m_collisionFilterGroup;
    s.mask = o.getBroadphaseHandle()->m_collisionFilterMask;
    if (const btRigidBody* rb = btRigidBody::upcast(&o)) s.invMass = rb->getInvMass();
    return s;
}

// Leaves the entry in the map with an empty copy, which AfterFrame takes as the sign to make a new
// one.
void ShadowMirror::Remove(Entry& e) {
    if (!e.copy) return;
    world_->removeCollisionObject(e.copy.get());
    e.copy.reset();
}

void ShadowMirror::BeforeFrame() {
    // Counted up first, so the first frame is 1 and an entry's default stamp of 0 never passes for
    // current.
    ++frame_;
    const btCollisionObjectArray& all = game_.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btCollisionObject* src = all[i];
        auto it = entries_.find(src);
        if (it == entries_.end()) continue;
        Noted& n = it->second.noted;
        n.world = src->getWorldTransform();
        n.interpolation = src->getInterpolationWorldTransform();
        n.activation = src->getActivationState();
        n.deactivationTime = src->getDeactivationTime();
        if (const btRigidBody* rb = btRigidBody::upcast(src)) {
            n.linear = rb->getLinearVelocity();
            n.angular = rb->getAngularVelocity();
        }
        it->second.notedIn = frame_;
    }
}

double ShadowMirror::AfterFrame(int steps, float dt) {
    // Without a step nothing is synchronised either; departed objects keep their copies until a
    // frame that steps.
    if (steps <= 0) return 0;
    kinematic_.clear();
    kinematicPoses_.clear();
    const btCollisionObjectArray& all = game_.getCollisionObjectArray();
    // Copies whose game object went, or changed, go first: the pair filter reads the
    // game's side of every pair a new copy meets, and theirs may be gone.
    for (int i = 0; i < all.size(); ++i) {
        auto it = entries_.find(all[i]);
        if (it == entries_.end()) continue;
        it->second.seenIn = frame_;
        if (!(it->second.made == SourceOf(*all[i]))) Remove(it->second);
    }
    gone_.clear();
    for (auto& [src, e] : entries_)
        if (e.seenIn != frame_) gone_.push_back(src);
    // Collected first because erasing inside the loop over the map would invalidate its iterator.
    // The game object may be freed, so `src` serves as a key and is not dereferenced.
    for (const btCollisionObject* src : gone_) {
        Remove(entries_[src]);
        entries_.erase(src);
    }
    for (int i = 0; i < all.size(); ++i) {
        const btCollisionObject* src = all[i];
        Entry& e = entries_[src];
        const bool fresh = !e.copy;
        if (fresh) {
            e.copy = CopyInto(*src, *world_);
            e.made = SourceOf(*src);
        }
        e.seenIn = frame_;
        btCollisionObject& copy = *e.copy;
        // An older copy can lack a note too, if its object was out of the game world when the
        // frame began and is back now.
        if (fresh || e.notedIn != frame_) {
            CopyState(*src, copy); // new in this frame: as it stands
        } else if (btRigidBody* rb = btRigidBody::upcast(&copy)) {
            // From where the frame started. A kinematic body is then put where the game
            // put it for the step, its sweep starting from the last one, as in the game.
            const Noted& n = e.noted;
            rb->setInterpolationWorldTransform(n.interpolation);
            rb->setWorldTransform(n.world);
            rb->setLinearVelocity(n.linear);
            rb->setAngularVelocity(n.angular);
            rb->forceActivationState(n.activation);
            rb->setDeactivationTime(n.deactivationTime);
        } else {
            // Step reads this state to decide whether it must update the object's bounds itself.
            copy.forceActivationState(src->getActivationState());
        }
        // Kinematic bodies and the objects the game placed for this step.
        const bool placed = src->isKinematicObject() || !btRigidBody::upcast(src);
        // Compared after the rewind: a kinematic body noted at x = 1 and now at 1.2 has its copy
        // at 1 and is queued for 1.2. Fresh copies already match.
        if (placed && !SameBits(copy.getWorldTransform(), src->getWorldTransform())) {
            kinematic_.push_back(&copy);
            kinematicPoses_.push_back(src->getWorldTransform());
        }
    }
    double spent = 0;
    // With three steps, the first moves the queued objects to their final pose and the other two
    // set that same pose again. The synchronising above stays outside the time.
    for (int s = 0; s < steps; ++s) spent += Step(dt);
    return spent;
}

double ShadowMirror::Step(float dt) {
    auto t0 = Clock::now();
    for (size_t i = 0; i < kinematic_.size(); ++i) {
        btCollisionObject* o = kinematic_[i];
        o->setWorldTransform(kinematicPoses_[i]);
        // A moved plain object tells the broadphase, unless it is active: the step brings
        // every active object's bounds up to date itself (a trigger riding on a body is
        // one), and doing it here as well would do that work twice, half of it outside
        // Bullet's own tick, as the game does not.
        if (!btRigidBody::upcast(o) && !o->isActive()) world_->updateSingleAabb(o);
    }
    // Zero substeps means a variable step in Bullet: exactly one tick of `dt`, with no remainder
    // carried over.
    world_->stepSimulation(dt, 0, dt);
    touching_ += ReadStep(*world_, dispatcher_, poses_);
    return Since(t0);
}

// ---------------------------------------------------------------- tick clock

TickClock::TickClock(btDiscreteDynamicsWorld& world) : world_(world) {
    // Bullet keeps one user pointer and one callback of each kind per world, so a second clock on
    // the same world would displace this one.
    world.setInternalTickCallback(&TickClock::Before, this, true);
    world.setInternalTickCallback(&TickClock::After, this, false);
}

// The world must outlive the clock; its user pointer is cleared along with the callbacks.
TickClock::~TickClock() {
    world_.setInternalTickCallback(nullptr, nullptr, true);
    world_.setInternalTickCallback(nullptr, nullptr, false);
}

void TickClock::Before(btDynamicsWorld* world, btScalar) {
    auto* self = static_cast<TickClock*>(world->getWorldUserInfo());
    self->started_ = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void TickClock::After(btDynamicsWorld* world, btScalar) {
    auto* self = static_cast<TickClock*>(world->getWorldUserInfo());
    // Covers the tick alone, without what stepSimulation does around it, such as clearing forces.
    // Two ticks of 200 and 300 microseconds average to 250.
    self->seconds_ += std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - self->started_;
    ++self->ticks_;
}

// ---------------------------------------------------------------- still

StillMirror::~StillMirror() {
    // There is no world if Build was never called.
    if (world_)
        for (auto& o : objects_) world_->removeCollisionObject(o.get());
}

void StillMirror::Build(btDiscreteDynamicsWorld& game, btOverlapFilterCallback& filter) {
    // The old world is destroyed only when the new one is assigned, and both use the same
    // broadphase, so the old objects and their proxies must be out before they are freed.
    if (world_)
        for (auto& o : objects_) world_->removeCollisionObject(o.get());
    objects_.clear();
    world_ = MakeWorld(game, filter, dispatcher_, broadphase_, solver_, config_);
    const btCollisionObjectArray& all = game.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) objects_.push_back(CopyInto(*all[i], *world_));
}

void StillMirror::Step(float dt) {
    // One tick of `dt`, as in the shadow, but timing is left to the caller.
    world_->stepSimulation(dt, 0, dt);
    touching_ += ReadStep(*world_, dispatcher_, poses_);
}

} // namespace Dravik::Bench
