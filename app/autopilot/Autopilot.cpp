#include "app/autopilot/Autopilot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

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

// What the autopilot assumes about opponents, learnt by watching them: they notice a
// ball that comes this close and run at it about this fast.
constexpr float kNoticeRadius = 7.5f;
constexpr float kChaseSpeed = 4.5f;
constexpr float kTouch = 0.95f;      // ball or carrier this close to an opponent is lost
constexpr float kComfort = 2.2f;     // closer than this costs a little
constexpr float kBallAhead = 0.6f;   // the ball sits this far in front of the carrier
constexpr float kPlanSeconds = 1.2f; // how far ahead a heading is tried
constexpr float kPlanStep = 0.05f;

using AutopilotView::Box;
using AutopilotView::Opponent;
using AutopilotView::View;

// The speed an opponent is assumed to run at: at least as fast as it was seen running.
float ChaseSpeed(Vec3 velocity) { return std::max(kChaseSpeed, velocity.Length() * 1.1f); }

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

void BorderBoxes(const std::vector<BoxCollider*>& colliders, std::vector<Box>& out) {
    out.clear();
    for (BoxCollider* c : colliders) {
        const int layer = c->Object().Layer();
        if (layer != DataGameMain::LayerBorder && layer != DataGameMain::LayerBorderKillOnFly) continue;
        const Transform& t = c->GetTransform();
        const Vec3 s = t.LossyScale();
        const Vec3 half(std::fabs(s.x * c->Size().x) / 2, std::fabs(s.y * c->Size().y) / 2,
                        std::fabs(s.z * c->Size().z) / 2);
        const Vec3 center = t.TransformPoint(c->Center());
        out.push_back({center - half, center + half, layer == DataGameMain::LayerBorderKillOnFly});
    }
}

// Where an opponent will be `t` seconds from now while the ball follows `ballAt`.
Vec3 Predict(const Opponent& o, Vec3 ballNow, float t) {
    Vec3 p = o.position + o.velocity * t;
    const Vec3 toBall(ballNow.x - o.position.x, 0, ballNow.z - o.position.z);
    const float speed = o.speed;
    if (toBall.Length() < kNoticeRadius + speed * t) {
        const float reach = std::min(speed * t, std::max(0.0f, toBall.Length() - 0.1f));
        p = o.position + toBall.Normalized() * reach;
    }
    return p;
}

float Flat(Vec3 a, Vec3 b) { return Vec2(a.x - b.x, a.z - b.z).Length(); }

Vec3 ArcPoint(const BallTransitionInfo::Arc& arc, Vec3 F, Vec3 T, float c, float fraction) {
    if (std::fabs(c) > 0.001f && arc.circleFound) {
        const Vec3 C = arc.circleCenter;
        return C + Vec3::Slerp(F - C, T - C, fraction);
    }
    return F + (T - F) * fraction;
}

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
    const float dt = Time().deltaTime * LayerDefault::TimeScale;
    // Both lists are kept in the order of the opponents' addresses, as they are looked up.
    scene.FindAll(enemies_);
    seenNow_.clear();
    for (MonoEnemyController* e : enemies_) {
        Seen s{e->GetTransform().Position(), {}};
        const void* key = e;
        auto it = std::lower_bound(seen_.begin(), seen_.end(), key, [](const auto& a, const void* k) { return a.first < k; });
        if (it != seen_.end() && it->first == key && dt > 1e-5f) s.velocity = (s.position - it->second.position) / dt;
        s.velocity.y = 0;
        if (s.velocity.Length() > 20) s.velocity = {}; // a jump (a restart), not a run
        seenNow_.push_back({key, s});
    }
    std::sort(seenNow_.begin(), seenNow_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    seen_.swap(seenNow_);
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
    scene.FindAll(boxColliders_);
    BorderBoxes(boxColliders_, view.boxes);
    view.pickups.clear();
    scene.FindAll(pickups_);
    for (MonoItemBallCharge* p : pickups_)
        if (p->GetTransform().LossyScale().x > 0.5f) view.pickups.push_back(p->GetTransform().Position());
    const float radius = JoystickRadius();
    const Vec2 press = PressPoint();

    if (MonoPlayerController::pointingBall && MonoPlayerController::ballTransitionInfo) {
        if (!finger_.held) {
            finger_.held = true;
            finger_.position = press;
            return finger_;
        }
        if (!aimChosen_) {
            // Try every bend along the arc the preview shows; keep the safest.
            const auto& info = *MonoPlayerController::ballTransitionInfo;
            const Vec3 F = info.positionFrom();
            const bool atGates = !info.assignNewController;
            MonoGatesController* gates = MonoGatesController::Current();
            const float speed = DataGameMain::Default ? DataGameMain::Default->ballSpeed : 20.0f;
            const bool charged = ball->IsCharged();
            for (Opponent& o : view.opponents) o.follow = SidewaysFollow(*o.who);
            float best = 1e30f;
            for (int i = -19; i <= 19; ++i) {
                const float c = i * 0.05f;
                Vec3 T = info.positionTo();
                if (atGates && gates && gates->targetPoint && gates->targetPoint->GetTransform().Parent())
                    T = gates->targetPoint->GetTransform().Parent()->TransformPoint(gates->AimPointFor(c));
                const auto arc = BallTransitionInfo::Compute(F, T, c);
                const float flight = arc.distance / speed;
                float cost = std::fabs(c) * 0.5f;
                for (int k = 1; k <= 40; ++k) {
                    const float f = k / 40.0f;
                    const Vec3 p = ArcPoint(arc, F, T, c, f);
                    const float t = f * flight;
                    for (const Box& b : view.boxes)
                        if (b.Contains(p, 0.35f)) cost += 1000;
                    if (charged) continue; // a charged ball knocks them down
                    for (const Opponent& o : view.opponents) {
                        // A goalkeeper slides along with the ball rather than running at it.
                        const Vec3 at = o.follow != 0 ? o.position + Vec3(o.follow * (p.x - F.x), 0, 0)
                                                      : Predict(o, p, t);
                        const float d = Flat(p, at);
                        if (d < kTouch + 0.3f) cost += 1000;
                        else if (d < kComfort + 1) cost += (kComfort + 1 - d) * 2;
                    }
                }
                if (cost < best - 1e-4f) {
                    best = cost;
                    bend_ = c;
                }
            }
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

    // Where to go: the next team-mate ahead, else the gates' shooting zone, by way of a
    // pick-up when one lies on the way there.
    const Vec3 me = carrier->GetTransform().Position();
    Vec3 goal;
    bool haveGoal = false;
    scene.FindAll(players_);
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
    if (!ball->IsCharged()) {
        for (const Vec3& q : view.pickups) {
            if (q.z > me.z + 0.5f && q.z < goal.z - 1.0f && std::fabs(q.x - me.x) < (q.z - me.z) * 1.2f + 1.0f) {
                goal = q;
                break;
            }
        }
    }

    // Try headings a little way ahead, turning as fast as the carrier can, against where
    // the opponents will be; keep the one that ends nearest the goal without a touch.
    const float turnRate = DataGameMain::Default ? DataGameMain::Default->playerSpeedRotation : 270.0f;
    const float runSpeed = DataGameMain::Default ? DataGameMain::Default->playerSpeedMove : 6.0f;
    const Vec3 fwd = carrier->GetTransform().Forward();
    const float yawNow = std::atan2(fwd.x, fwd.z) * kRad2Deg;
    // Only what the plan can come near counts: an opponent or a border farther than the
    // carrier can run and the opponent can chase in the plan's time adds nothing to any
    // heading's cost, so it is left out of the search (with room to spare).
    // The same holds at each moment of the plan: by time t the carrier has run at most
    // runSpeed * t and the opponent at most its speed * t, so one farther off than that
    // (and the comfort distance, the ball's lead and room for rounding) is skipped.
    const float reach = runSpeed * (kPlanSeconds + kPlanStep) + kBallAhead + 0.5f;
    near_.clear();
    for (const Opponent& o : view.opponents) {
        const float away = Flat(me, o.position);
        if (away >= reach + o.speed * (kPlanSeconds + kPlanStep) + kComfort) continue;
        near_.push_back(o);
        near_.back().slack = away - kComfort - kBallAhead - 0.5f;
        near_.back().closing = runSpeed + o.speed;
    }
    nearBoxes_.clear();
    for (const Box& b : view.boxes) {
        if (b.killOnFly) continue; // only a ball in flight loses on those
        const float dx = std::max({b.min.x - me.x, me.x - b.max.x, 0.0f});
        const float dz = std::max({b.min.z - me.z, me.z - b.max.z, 0.0f});
        if (Vec2(dx, dz).Length() < reach + 0.45f) nearBoxes_.push_back(b);
    }
    float bestHeading = 0, bestCost = 1e30f;
    // The direction at each step of the last heading tried: a heading that turns the same
    // way at full rate passes through the same angles, and one that has come round stays
    // at its angle, so the sine and cosine are taken only for an angle not seen there.
    constexpr int kSteps = 32;
    uint32_t stepYaw[kSteps];
    Vec3 stepDir[kSteps];
    bool stepKnown[kSteps] = {};
    for (int i = -12; i <= 12; ++i) {
        const float heading = i * 7.5f;
        float yaw = yawNow;
        Vec3 pos = me;
        float cost = std::fabs(heading - lastHeading_) * 0.01f;
        bool lost = false;
        Vec3 dir;
        uint32_t dirYaw = 0;
        int step = 0;
        for (float t = kPlanStep; t <= kPlanSeconds + 1e-4f && !lost; t += kPlanStep, ++step) {
            const float turn = Clamp(heading - yaw, -turnRate * kPlanStep, turnRate * kPlanStep);
            yaw += turn;
            const uint32_t yawBits = std::bit_cast<uint32_t>(yaw);
            if (step == 0 || yawBits != dirYaw) {
                if (step < kSteps && stepKnown[step] && stepYaw[step] == yawBits) dir = stepDir[step];
                else dir = Vec3(std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad));
                dirYaw = yawBits;
            }
            if (step < kSteps) stepYaw[step] = yawBits, stepDir[step] = dir, stepKnown[step] = true;
            pos = pos + dir * (runSpeed * kPlanStep);
            const Vec3 ballAt = pos + dir * kBallAhead + Vec3(0, 0.3f, 0);
            for (const Box& b : nearBoxes_)
                if (b.Contains(ballAt, 0.45f)) {
                    cost += 2000 * (2 - t / kPlanSeconds);
                    lost = true;
                }
            for (const Opponent& o : near_) {
                if (o.slack > o.closing * t) continue; // out of reach this early in the plan
                const Vec3 e = Predict(o, ballAt, t);
                const float d = std::min(Flat(ballAt, e), Flat(pos, e));
                if (d < kTouch) {
                    cost += 2000 * (2 - t / kPlanSeconds);
                    lost = true;
                } else if (d < kComfort) {
                    cost += (kComfort - d) * (kComfort - d) * 4;
                }
            }
            if (Flat(pos, goal) < 1.5f) break; // arrived: the rest of the plan is moot
        }
        // Steps past where this heading stopped hold older headings' angles: forget them.
        for (int k = step; k < kSteps; ++k) stepKnown[k] = false;
        cost += Flat(pos, goal);
        if (cost < bestCost) {
            bestCost = cost;
            bestHeading = heading;
        }
    }
    lastHeading_ = bestHeading;
    const float h = bestHeading * kDeg2Rad;
    finger_.position = press + Vec2(std::sin(h), std::cos(h)) * radius;
    return finger_;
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
