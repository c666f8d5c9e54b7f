// Pairs made and dropped again and again (a ball passing an opponent whose capsule sits
// above its feet, a compound shape in Bullet) take no new memory from the system once
// the first few have been through.
#include "PhysicsTestSupport.h"

#include "platform/physics/BulletMemory.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

struct CountsBegins : Component {
    DRAVIK_COMPONENT(CountsBegins)
public:
    int begins = 0;
    void OnContactBegin(const Contact&) override { ++begins; }
};

} // namespace

TEST_F(PhysicsFixture, PairsComingAndGoingReuseBulletsMemory) {
    SceneObject& keeper = scene.CreateObject("Keeper");
    keeper.AddComponent<RigidBody>().SetKinematic(true);
    auto& capsule = keeper.AddComponent<CapsuleCollider>();
    capsule.SetCenter({0, 0.9f, 0});
    capsule.SetHeight(1.8f);
    capsule.SetRadius(0.35f);
    auto& heard = keeper.AddComponent<CountsBegins>();
    SceneObject& ball = Ball("Ball", {5, 0.9f, 0}, 0.2f);
    ball.GetComponent<RigidBody>()->SetUseGravity(false);

    auto pass = [&] {
        ball.GetTransform().SetPosition({0.5f, 0.9f, 0}); // touching the capsule
        Steps(2);
        ball.GetTransform().SetPosition({5, 0.9f, 0}); // far off: the pair goes
        ball.GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
        Steps(2);
    };
    for (int i = 0; i < 5; ++i) pass();
    const int beginsBefore = heard.begins;
    const size_t asked = BulletAllocations(), fresh = BulletFreshAllocations();
    ASSERT_GT(fresh, 0u) << "the world's Bullet objects came from the pool";
    for (int i = 0; i < 40; ++i) pass();
    EXPECT_EQ(heard.begins, beginsBefore + 40) << "every pass touched";
    EXPECT_GE(BulletAllocations() - asked, 40u) << "each new pair asks Bullet's allocator";
    EXPECT_EQ(BulletFreshAllocations(), fresh) << "and is given memory freed before";
}
