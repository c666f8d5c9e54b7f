// What a scene looks like beyond its renderers: the sky material (a vertical gradient
// loaded by resource path from data/skies/*.json), the one directional light, the
// ambient light and the ground height the blob shadows lie on. One per scene; the
// level manager sets the sky when it builds a level.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Scene.h"

namespace Dravik {

// A sky: colours at the top of the screen, at the horizon (the middle) and at the
// bottom. File: {"top": "#5BA8F0", "horizon": "#CFE8FF", "bottom": "#F4F8FF"}.
struct SkyMaterial {
    Color top{0.36f, 0.66f, 0.94f, 1};
    Color horizon{0.81f, 0.91f, 1.0f, 1};
    Color bottom{0.95f, 0.97f, 1.0f, 1};
    float horizonHeight = 0.5f; // 0..1 from the bottom of the screen
    static void Describe(Fields<SkyMaterial>& f);
    // Loads "skies/day" or "skies/day.json"; fills `error` with one line on bad data.
    static std::shared_ptr<SkyMaterial> LoadAsset(const std::string& path, std::string& error);
    // The colour at a screen height fraction (0 bottom, 1 top).
    Color At(float heightFraction) const;
};

class RenderSettings : public SceneExtension {
public:
    explicit RenderSettings(Scene&) {}
    static RenderSettings& Of(Scene& scene) { return scene.Extension<RenderSettings>(); }

    // Sets the scene's sky (null restores the default sky).
    static void SetSky(Scene& scene, std::shared_ptr<SkyMaterial> sky);
    static void SetSky(Scene& scene, const Asset<SkyMaterial>& sky) { SetSky(scene, sky.Get()); }
    const SkyMaterial& Sky() const { return sky_ ? *sky_ : defaultSky_; }
    const std::shared_ptr<SkyMaterial>& SkyAsset() const { return sky_; }

    // The light is balanced so that a lit surface facing straight up shows its own colour
    // (ambient + light x cos of the light's angle = 1): the ground looks as designed, and
    // the sides of things fall into shade below it.
    Vec3 lightDirection = Vec3{-0.35f, -1.0f, 0.45f}.Normalized(); // the way the light travels
    Color lightColor{0.55f, 0.54f, 0.5f, 1};
    Color ambient{0.52f, 0.53f, 0.565f, 1};
    float groundHeight = 0;        // world y of the ground blob shadows lie on
    float shadowStrength = 0.35f;  // 0..1 darkness at the centre of a blob

private:
    std::shared_ptr<SkyMaterial> sky_;
    SkyMaterial defaultSky_;
};

} // namespace Dravik
