#include "app/autopilot/Autopilot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "app/autopilot/Foresight.h"
#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoGatesController.h"
#include "field/MonoWall.h"
#include "field/TransformConstraint.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "input/MonoCamera.h"
#include "input/MonoJoystickController.h"
#include "passing/BallTransitionInfo.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/ui/RectTransform.h"
#include "ui/Screens.h"

namespace Dravik::App {
using namespace Dravik::Source;

namespace {

using AutopilotView::Box;
using AutopilotView::Opponent;
using AutopilotView::View;
using Foresight::ChaseSpeed;

// The share of the ball's sideways moves an opponent follows: a transform constraint on
// it or on its parent passing on position x (a goalkeeper); 0 for anyone else.
float SidewaysFollow(const MonoEnemyController& e) {
    for (const Transform* t = &e.GetTransform(); t; t = t->Parent()) {
        if (auto* c = t->Object().GetComponent<TransformConstraint>(); c && c->target)
            for (const auto& k : c->constraints)
                if (k.fromTargetValue == TransformConstraint::Constraint::Type::PositionX &&
                    k.toOwnerValue == TransformConstraint::Constraint::Type::PositionX)
                    return k.multiplier;
        if (t != &e.GetTransform()) break; // the opponent itself or its parent
    }
    return 0;
}

// The camera rig measures a finger's drag only once the game shows a view (from its
// second frame): a press before that would steer from the wrong point.
bool ViewIsUp() { return MonoCamera::Default && MonoCamera::Default->CurActiveVCam(); }

Vec2 ButtonCenter(const Ref<Button>& button) {
    if (!button || !button->Object().ActiveInHierarchy()) return {-1, -1};
    RectTransform* rect = button->Object().GetComponent<RectTransform>();
    if (!rect) return {-1, -1};
    return rect->LocalToScreenPoint(rect->GetRect().Center());
}

// The box a border collider stands in the world as (sides only matter on the ground and
// the top).
Box BorderBox(const BoxCollider& c, int layer) {
    const Transform& t = c.GetTransform();
    const Vec3 s = t.LossyScale();
    const Vec3 half(std::fabs(s.x * c.Size().x) / 2, std::fabs(s.y * c.Size().y) / 2, std::fabs(s.z * c.Size().z) / 2);
    const Vec3 center = t.TransformPoint(c.Center());
    return {center - half, center + half, layer == DataGameMain::LayerBorderKillOnFly};
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameBits(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

} // namespace

Vec2 Autopilot::PressPoint() const {
    return {Input::ScreenWidth() * 0.5f, Input::ScreenHeight() * 0.35f};
}

float Autopilot::JoystickRadius() const {
    const float frac = MonoJoystickController::Default ? MonoJoystickController::Default->maxOffsetNormalizedByWidth : 0.12f;
    return frac * static_cast<float>(Input::ScreenWidth());
}

PointerFrame Autopilot::Release() {
    finger_.held = false;
    return finger_;
}

PointerFrame Autopilot::Tap(Vec2 at) {
    if (at.x < 0) return Release();
    if (waitFrames_ > 0) {
        --waitFrames_;
        return Release();
    }
    if (finger_.held && tapStage_ == 1) {
        // Lift the finger where it went down: that is the click.
        tapStage_ = 0;
        waitFrames_ = 20;
        return Release();
    }
    if (finger_.held) return Release(); // lift a steering finger first
    finger_.held = true;
    finger_.position = at;
    tapStage_ = 1;
    return finger_;
}

void Autopilot::Observe(Scene& scene) {
    if (scene_ != &scene) {
        // Another scene: nothing kept from the last one is of use.
        scene_ = &scene;
        enemiesAt_ = playersAt_ = pickupsAt_ = collidersAt_ = Scene::kNoVersion;
    }
    const float dt = Time().deltaTime * LayerDefault::TimeScale;
    // Both lists are kept in the order of the opponents' addresses, as they are looked
    // up: walking this frame's in that order meets last frame's entries in order too.
    const uint64_t before = enemiesAt_;
    scene.FindAllKept(enemies_, enemiesAt_);
    if (enemiesAt_ != before) {
        enemiesByAddress_ = enemies_;
        std::sort(enemiesByAddress_.begin(), enemiesByAddress_.end(), [](const auto* a, const auto* b) {
            return static_cast<const void*>(a) < static_cast<const void*>(b);
        });
    }
    seenNow_.clear();
    auto last = seen_.begin();
    for (MonoEnemyController* e : enemiesByAddress_) {
        Seen s{e->GetTransform().Position(), {}};
        const void* key = e;
        while (last != seen_.end() && last->first < key) ++last;
        if (last != seen_.end() && last->first == key && dt > 1e-5f) s.velocity = (s.position - last->second.position) / dt;
        s.velocity.y = 0;
        if (s.velocity.Length() > 20) s.velocity = {}; // a jump (a restart), not a run
        seenNow_.push_back({key, s});
    }
    seen_.swap(seenNow_);
}

void Autopilot::SeeBorders(Scene& scene) {
    const uint64_t before = collidersAt_;
    scene.FindAllKept(boxColliders_, collidersAt_);
    if (collidersAt_ != before) borders_.assign(boxColliders_.size(), BorderSeen{});
    // Borders rarely move: a box is worked out again only when its collider's layer,
    // size or centre or its transform's world placement changed since the last time.
    view_.boxes.clear();
    for (size_t i = 0; i < boxColliders_.size(); ++i) {
        const BoxCollider& c = *boxColliders_[i];
        const int layer = c.Object().Layer();
        if (layer != DataGameMain::LayerBorder && layer != DataGameMain::LayerBorderKillOnFly) continue;
        BorderSeen& seen = borders_[i];
        const uint64_t placement = c.GetTransform().WorldVersion();
        if (seen.placement != placement || seen.layer != layer || !SameBits(seen.size, c.Size()) ||
            !SameBits(seen.center, c.Center()))
            seen = {placement, layer, c.Size(), c.Center(), BorderBox(c, layer)};
        view_.boxes.push_back(seen.box);
    }
}

void Autopilot::SeePickups(Scene& scene) {
    view_.pickups.clear();
    scene.FindAllKept(pickups_, pickupsAt_);
    for (MonoItemBallCharge* p : pickups_)
        if (p->GetTransform().LossyScale().x > 0.5f) view_.pickups.push_back(p->GetTransform().Position());
}

PointerFrame Autopilot::Next(Scene& scene) {
    MonoUI* ui = MonoUI::Default;
    LayerDefault* level = LayerDefault::Default;
    if (!ui || !level) return Release();
    Observe(scene);
    switch (ui->CurState()) {
    case MonoUI::State::MainMenu:
    case MonoUI::State::None: {
        endFrames_ = 0;
        if (level->Playing()) return Play(scene);
        // One press on the menu starts the level, and the same press goes on to steer
        // (Play takes it from the next frame). A finger still down from before lifts first.
        if (finger_.held || !ViewIsUp()) return Release();
        finger_.held = true;
        finger_.position = PressPoint();
        pressedOnMenu_ = true;
        return finger_;
    }
    case MonoUI::State::Play:
        endFrames_ = 0;
        return Play(scene);
    case MonoUI::State::Win:
    case MonoUI::State::Failed: {
        aimChosen_ = false;
        if (!settings_.keepPlaying || ++endFrames_ < 45) return Release();
        Ref<Button> button;
        if (ui->CurState() == MonoUI::State::Win) {
            if (auto* win = scene.FindFirst<MonoPanelWin>()) button = win->buttonCountinue;
        } else if (auto* failed = scene.FindFirst<MonoPanelFailed>()) {
            button = failed->buttonRestart;
        }
        return Tap(ButtonCenter(button));
    }
    }
    return Release();
}

PointerFrame Autopilot::Play(Scene& scene) {
    LayerDefault* level = LayerDefault::Default;
    MonoPlayerController* carrier = MonoPlayerController::Current();
    MonoBallController* ball = MonoBallController::Default;
    if (!level->Playing() || !carrier || !ball || level->Pause()) return Release();
    tapStage_ = 0;
    if (MonoPlayerController::ballMoving) {
        aimChosen_ = false;
        return Release();
    }

    View& view = view_;
    view.opponents.clear();
    for (auto& [key, s] : seen_) {
        auto* e = static_cast<const MonoEnemyController*>(key);
        if (!e->IsRagdolled()) view.opponents.push_back({s.position, s.velocity, ChaseSpeed(s.velocity), e});
    }
    SeeBorders(scene);
    SeePickups(scene);
    const float radius = JoystickRadius();
    const Vec2 press = PressPoint();

    if (MonoPlayerController::pointingBall && MonoPlayerController::ballTransitionInfo) {
        if (!finger_.held) {
            finger_.held = true;
            finger_.position = press;
            return finger_;
        }
        if (!aimChosen_) {
            bend_ = ChooseBend();
            aimChosen_ = true;
            aimFrames_ = 0;
        }
        finger_.position = press + Vec2(bend_ * radius, 0);
        // The joystick reads the drag a frame late: hold the bend a few frames, then let go.
        if (++aimFrames_ > 4) finger_.held = false;
        return finger_;
    }

    if (!finger_.held || pressedOnMenu_) {
        // The first frame of a press only marks the point (the press on the menu that
        // started the level counts as that frame's first).
        pressedOnMenu_ = false;
        finger_.held = true;
        finger_.position = press;
        return finger_;
    }

    // Try headings a little way ahead, turning as fast as the carrier can, against where
    // the opponents will be; keep the one that ends nearest the goal without a touch.
    RunPlan plan;
    plan.me = carrier->GetTransform().Position();
    plan.goal = Goal(scene, plan.me, ball->IsCharged());
    plan.turnRate = DataGameMain::Default ? DataGameMain::Default->playerSpeedRotation : 270.0f;
    plan.runSpeed = DataGameMain::Default ? DataGameMain::Default->playerSpeedMove : 6.0f;
    const Vec3 fwd = carrier->GetTransform().Forward();
    plan.yawNow = std::atan2(fwd.x, fwd.z) * kRad2Deg;
    plan.lastHeading = lastHeading_;
    const float bestHeading = headings_.Choose(plan, view.opponents, view.boxes);
    lastHeading_ = bestHeading;
    const float h = bestHeading * kDeg2Rad;
    finger_.position = press + Vec2(std::sin(h), std::cos(h)) * radius;
    return finger_;
}

// Try every bend along the arc the preview shows; keep the safest.
float Autopilot::ChooseBend() {
    const auto& info = *MonoPlayerController::ballTransitionInfo;
    BendPlan plan;
    plan.from = info.positionFrom();
    const bool atGates = !info.assignNewController;
    MonoGatesController* gates = MonoGatesController::Current();
    for (int i = 0; i < BendPlan::kBends; ++i) {
        Vec3 T = info.positionTo();
        if (atGates && gates && gates->targetPoint && gates->targetPoint->GetTransform().Parent())
            T = gates->targetPoint->GetTransform().Parent()->TransformPoint(gates->AimPointFor(BendPlan::BendOf(i)));
        plan.to[static_cast<size_t>(i)] = T;
    }
    plan.ballSpeed = DataGameMain::Default ? DataGameMain::Default->ballSpeed : 20.0f;
    plan.charged = MonoBallController::Default->IsCharged();
    plan.bendBefore = bend_;
    for (Opponent& o : view_.opponents) o.follow = SidewaysFollow(*o.who);
    return bends_.Choose(plan, view_.opponents, view_.boxes);
}

// Where to go: the next team-mate ahead, else the gates' shooting zone, by way of a
// pick-up when one lies on the way there.
Vec3 Autopilot::Goal(Scene& scene, Vec3 me, bool charged) {
    Vec3 goal;
    bool haveGoal = false;
    MonoPlayerController* carrier = MonoPlayerController::Current();
    scene.FindAllKept(players_, playersAt_);
    for (MonoPlayerController* p : players_) {
        if (p == carrier) continue;
        const Vec3 q = p->GetTransform().Position();
        if (q.z <= me.z + 0.1f) continue;
        if (!haveGoal || q.z < goal.z) {
            goal = q;
            haveGoal = true;
        }
    }
    if (!haveGoal) {
        if (MonoGatesController* gates = MonoGatesController::Current()) {
            goal = gates->GetTransform().Position() + Vec3(0, 0, -6);
        } else {
            goal = me + Vec3(0, 0, 10);
        }
    }
    if (!charged) {
        for (const Vec3& q : view_.pickups) {
            if (q.z > me.z + 0.5f && q.z < goal.z - 1.0f && std::fabs(q.x - me.x) < (q.z - me.z) * 1.2f + 1.0f) {
                goal = q;
                break;
            }
        }
    }
    return goal;
}

PointerFrame Autopilot::SteerIntoBorder(Scene& /*scene*/) {
    PointerFrame f;
    LayerDefault* level = LayerDefault::Default;
    const Vec2 press(Input::ScreenWidth() * 0.5f, Input::ScreenHeight() * 0.35f);
    if (!level || !level->Playing()) {
        // The press on the menu that starts the level; it stays down and steers.
        f.held = !Input::Held() && ViewIsUp();
        f.position = press;
        return f;
    }
    f.held = true;
    f.position = press;
    if (Input::Held()) f.position = press + Vec2(0.12f * static_cast<float>(Input::ScreenWidth()), 0);
    return f;
}

} // namespace Dravik::App
