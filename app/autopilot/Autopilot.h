// The autopilot: a player that only has a finger. Each frame it looks at what a player
// sees (which screen is up, where the buttons are, where the characters, opponents,
// pick-ups, borders and gates stand) and answers with the pointer for the next frame.
// It taps the start button, steers the ball carrier with the floating joystick (the
// drag offset from the press point, up to the joystick radius, is the heading), bends
// each pass and the shot around opponents with a sideways drag while aiming, and taps
// continue or retry on the end screens when asked to keep playing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/autopilot/AutopilotView.h"
#include "app/autopilot/BendSearch.h"
#include "app/autopilot/HeadingSearch.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Dravik::Source {
class MonoItemBallCharge;
class MonoPlayerController;
class MonoEnemyController;
} // namespace Dravik::Source
namespace Dravik {
class BoxCollider;
}

namespace Dravik::App {

class Autopilot {
public:
    struct Settings {
        bool keepPlaying = false; // tap continue / retry on the end screens
    };
    Autopilot() = default;
    explicit Autopilot(Settings settings) : settings_(settings) {}

    bool KeepsPlaying() const { return settings_.keepPlaying; }
    // The finger for the next frame, from the scene as it stands after the last frame.
    PointerFrame Next(Scene& scene);

    // A scripted mistake for level checks: start the run, then hold the joystick hard
    // to one side so the carrier runs into the side border.
    static PointerFrame SteerIntoBorder(Scene& scene);

private:
    struct Seen {
        Vec3 position;
        Vec3 velocity;
    };
    PointerFrame Tap(Vec2 at);
    PointerFrame Release();
    PointerFrame Play(Scene& scene);
    Vec2 PressPoint() const;
    float JoystickRadius() const;
    void Observe(Scene& scene);
    void SeeBorders(Scene& scene);
    void SeePickups(Scene& scene);
    float ChooseBend();
    Vec3 Goal(Scene& scene, Vec3 me, bool charged);

    Settings settings_;
    PointerFrame finger_;
    int tapStage_ = 0;      // 1: pressed on the button last frame
    bool pressedOnMenu_ = false; // the press that started the level is one frame old
    int waitFrames_ = 0;    // frames to wait before the next tap
    int endFrames_ = 0;     // frames spent on an end screen
    bool aimChosen_ = false;
    float bend_ = 0;
    int aimFrames_ = 0;
    float lastHeading_ = 0; // degrees from +z, the last chosen steering
    // Opponents' positions last frame, in the order of their addresses (looked up by them).
    std::vector<std::pair<const void*, Seen>> seen_, seenNow_;
    // Kept from frame to frame so a frame's look allocates nothing once they have grown.
    AutopilotView::View view_;
    HeadingSearch headings_;
    BendSearch bends_;
    // The scene's lists are kept until its structure changes (see Scene::FindAllKept);
    // they belong to the scene they were taken from.
    const Scene* scene_ = nullptr;
    std::vector<Source::MonoEnemyController*> enemies_, enemiesByAddress_;
    std::vector<Source::MonoPlayerController*> players_;
    std::vector<Source::MonoItemBallCharge*> pickups_;
    std::vector<BoxCollider*> boxColliders_;
    uint64_t enemiesAt_ = Scene::kNoVersion, playersAt_ = Scene::kNoVersion, pickupsAt_ = Scene::kNoVersion,
             collidersAt_ = Scene::kNoVersion;
    // A border's box as last worked out, and what it was worked out from.
    struct BorderSeen {
        uint64_t placement = ~uint64_t{0}; // its transform's world version
        int layer = -1;
        Vec3 size, center;
        AutopilotView::Box box;
    };
    std::vector<BorderSeen> borders_; // one per box collider
};

} // namespace Dravik::App
