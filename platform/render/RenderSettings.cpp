/*
 * Loads sky materials from JSON, evaluates their gradient and stores a sky in a scene's settings.
 * LoadAsset returns null with an error text on failure and checks the range that At depends on.
 */
#include "platform/render/RenderSettings.h"

#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"

namespace Dravik {

void SkyMaterial::Describe(Fields<SkyMaterial>& f) {
    f.Add("top", &SkyMaterial::top)
        .Add("horizon", &SkyMaterial::horizon)
        .Add("bottom", &SkyMaterial::bottom)
        .Add("horizonHeight", &SkyMaterial::horizonHeight);
}

std::shared_ptr<SkyMaterial> SkyMaterial::LoadAsset(const std::string& path, std::string& error) {
    Json j;
    if (!ReadJsonResource(path, j, error)) return nullptr;
    if (!j.is_object()) {
        error = path + ": a sky material must be a JSON object such as {\"top\": \"#5BA8F0\"}";
        return nullptr;
    }
    auto sky = std::make_shared<SkyMaterial>();
    try {
        ReadContext ctx;
        ctx.file = path;
        ReadFields(FieldsOf<SkyMaterial>(), j, sky.get(), ctx);
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
    // At divides by 1 - horizonHeight, which must not be zero. The negated form also refuses NaN.
    if (!(sky->horizonHeight > 0 && sky->horizonHeight < 1)) {
        error = path + ": field \"horizonHeight\": expected a number between 0 and 1 (exclusive)";
        return nullptr;
    }
    return sky;
}

// Two blends that meet at the horizon. With horizonHeight 0.5, At(0.75) is halfway between horizon
// and top.
Color SkyMaterial::At(float h) const {
    h = Clamp01(h);
    if (h < horizonHeight) return Color::Lerp(bottom, horizon, h / horizonHeight);
    return Color::Lerp(horizon, top, (h - horizonHeight) / (1 - horizonHeight));
}

void RenderSettings::SetSky(Scene& scene, std::shared_ptr<SkyMaterial> sky) { Of(scene).sky_ = std::move(sky); }

} // namespace Dravik
