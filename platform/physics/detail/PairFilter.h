// Private to platform/physics (the game never sees Bullet): the world's broadphase pair
// filter. Bullet asks it of every two objects whose boxes begin to overlap; only the
// pairs it lets through are ever tested for contact.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace Dravik::physics_detail {

struct WorldImpl;

class PairFilter : public btOverlapFilterCallback {
public:
    // Needed: the pairs the world keeps (WorldImpl::ShellsMayTouch). Every: the ones
    // Bullet would keep left alone, for benchmarks to compare with.
    enum class Pairs { Needed, Every };
    explicit PairFilter(const WorldImpl& world, Pairs pairs = Pairs::Needed) : world_(world), pairs_(pairs) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    const WorldImpl& world_;
    Pairs pairs_;
};

} // namespace Dravik::physics_detail
