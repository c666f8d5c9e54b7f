#include "platform/physics/Ragdoll.h"

#include <typeinfo>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

using namespace physics_detail;

void RagdollBone::Describe(Fields<RagdollBone>& f) {
    f.Add("name", &RagdollBone::name)
        .Add("length", &RagdollBone::length)
        .Add("radius", &RagdollBone::radius)
        .Add("mass", &RagdollBone::mass)
        .Add("alongPositiveY", &RagdollBone::alongPositiveY)
        .Add("joint", &RagdollBone::joint)
        .Add("swingLimit", &RagdollBone::swingLimit)
        .Add("twistLimit", &RagdollBone::twistLimit)
        .Add("hingeLow", &RagdollBone::hingeLow)
        .Add("hingeHigh", &RagdollBone::hingeHigh);
}

void Ragdoll::Describe(Fields<Ragdoll>& f) {
    f.Add("rigName", &Ragdoll::rigName_)
        .Add("bones", &Ragdoll::bones_)
        .Add("linearDamping", &Ragdoll::linearDamping_)
        .Add("angularDamping", &Ragdoll::angularDamping_);
}

std::vector<RagdollBone> Ragdoll::DefaultBones() {
    auto bone = [](const char* name, float length, float radius, float mass, bool up, float swing, float twist) {
        RagdollBone b;
        b.name = name;
        b.length = length;
        b.radius = radius;
        b.mass = mass;
        b.alongPositiveY = up;
        b.swingLimit = swing;
        b.twistLimit = twist;
        return b;
    };
    return {bone("Torso", 0.7f, 0.2f, 15, true, 0, 0),   bone("Head", 0.3f, 0.15f, 4, true, 40, 30),
            bone("ArmL", 0.6f, 0.07f, 2.5f, false, 80, 45), bone("ArmR", 0.6f, 0.07f, 2.5f, false, 80, 45),
            bone("LegL", 0.85f, 0.09f, 6, false, 60, 20),   bone("LegR", 0.85f, 0.09f, 6, false, 60, 20)};
}

namespace {
// Made once: every ragdoll starts from them (a level's thousand opponents each copy
// theirs over them at once).
const std::vector<RagdollBone>& KeptDefaultBones() {
    static const std::vector<RagdollBone> bones = Ragdoll::DefaultBones();
    return bones;
}
} // namespace

Ragdoll::Ragdoll() : bones_(KeptDefaultBones()) {}

Ragdoll::~Ragdoll() = default;

namespace {
// Whether components of a class serve as a ragdoll's character. Every ragdoll asks at
// its creation, past the other components of its object (a level of a thousand
// opponents asks thousands of times), and a cast across classes for each costs more
// than the answer kept per class.
bool IsCharacterClass(const Component& c) {
    static std::unordered_map<const std::type_info*, bool> known;
    auto [at, added] = known.try_emplace(&typeid(c), false);
    if (added) at->second = dynamic_cast<const RagdollCharacter*>(&c) != nullptr;
    return at->second;
}
} // namespace

RagdollCharacter* Ragdoll::Character() const {
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        for (auto& comp : t->Object().Components())
            if (!comp->Expired() && IsCharacterClass(*comp)) return dynamic_cast<RagdollCharacter*>(comp.get());
    return nullptr;
}

size_t Ragdoll::PartCount() const { return state_ ? state_->parts.size() : 0; }

void Ragdoll::OnCreate() {
    if (RagdollCharacter* c = Character()) c->HandleRagdollEnable(true);
}

void Ragdoll::Enable(bool enable, bool /*instantly: there is no blend, both switch at once*/) {
    if (enable == ragdolled_) return;
    RagdollCharacter* character = Character();
    if (!enable) {
        Release();
        if (character) character->HandleRagdollEnable(true);
        return;
    }
    // The velocity first: the character may stop its own body when it hands over.
    Vec3 velocity = character ? character->CharacterVelocity() : Vec3::Zero();
    ragdolled_ = true;
    if (character) character->HandleRagdollEnable(false);
    if (!ragdolled_ || Expired()) return; // the callback gave the body back or destroyed us
    SceneObject* rig = Object().FindChild(rigName_);
    if (!rig) {
        Log::Warning("ragdoll on \"" + Object().Name() + "\": no child named \"" + rigName_ + "\"; nothing to simulate");
        return;
    }
    world_ = &PhysicsWorld::Of(GetScene()).Impl();
    state_ = world_->CreateRagdoll(*this, bones_, *rig, velocity, linearDamping_, angularDamping_);
}

void Ragdoll::AddExtraMove(Vec3 velocityChange) {
    if (!ragdolled_ || !state_) return;
    for (RagdollPart& p : state_->parts) {
        auto* rb = static_cast<btRigidBody*>(p.shell->object.get());
        rb->setLinearVelocity(rb->getLinearVelocity() + ToBt(velocityChange));
        rb->activate(true);
    }
}

void Ragdoll::Release() {
    ragdolled_ = false;
    if (state_ && world_) world_->DestroyRagdoll(state_);
    state_ = nullptr;
}

// Switched off or destroyed: the parts go quietly, the character is not called back
// (on a level restart it may already be gone).
void Ragdoll::OnDisable() { Release(); }
void Ragdoll::OnDestroy() { Release(); }

} // namespace Dravik
