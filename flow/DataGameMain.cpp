/*
 * Reads the settings asset, checks it and makes it reachable to the rest of the game. LoadAsset()
 * turns the resource into an object or an error line, and Init() then publishes that object as
 * Default and fills the shared layer numbers. PlaySound() works through Default, so before Init()
 * it stays silent. EditorHelper reaches the same asset through the cache without calling Init().
 */
#include "flow/DataGameMain.h"

#include "platform/core/Application.h"
#include "platform/data/Asset.h"
#include "platform/data/JsonResource.h"
#include "platform/scene/Scene.h"
#include "services/ProcessorSaveLoad.h"
#include "services/ProcessorSoundPool.h"

namespace Dravik::Source {

// Scores is a field of the asset too, but LayerDefault::Restart() sets it to 0 before each level.
void DataGameMain::Describe(Fields<DataGameMain>& f) {
    f.Add("ballSpeed", &DataGameMain::ballSpeed)
        .Add("slowMotionTimeScale", &DataGameMain::slowMotionTimeScale)
        .Add("playerSpeedMove", &DataGameMain::playerSpeedMove)
        .Add("enemySpeedMove", &DataGameMain::enemySpeedMove)
        .Add("playerSpeedRotation", &DataGameMain::playerSpeedRotation)
        .Add("enemyDisableDistance", &DataGameMain::enemyDisableDistance)
        .Add("explosionForceMax", &DataGameMain::explosionForceMax)
        .Add("explosionForceMin", &DataGameMain::explosionForceMin)
        .Add("explosionForceByBallMove", &DataGameMain::explosionForceByBallMove)
        .Add("Scores", &DataGameMain::Scores)
        .Add("audioOnPanelShow", &DataGameMain::audioOnPanelShow)
        .Add("audioOnPanelHide", &DataGameMain::audioOnPanelHide)
        .Add("audioOnKick", &DataGameMain::audioOnKick)
        .Add("audioOnHit", &DataGameMain::audioOnHit)
        .Add("audioOnCharge", &DataGameMain::audioOnCharge)
        .Add("audioOnFail", &DataGameMain::audioOnFail)
        .Add("audioOnWin", &DataGameMain::audioOnWin);
}

std::shared_ptr<DataGameMain> DataGameMain::LoadAsset(const std::string& path, std::string& error) {
    Json j;
    if (!ReadJsonResource(path, j, error)) return nullptr;
    ReadContext ctx;
    ctx.file = path;
    // The panel sounds are loaded now: a damaged one fails the start, not the first win.
    std::vector<std::function<void()>> soundLoads;
    ctx.assetLoads = &soundLoads;
    auto asset = std::make_shared<DataGameMain>();
    try {
        ReadFields(FieldsOf<DataGameMain>(), j, asset.get(), ctx);
        // Runs inside the try, so a DataError from a sound ends in the same null result as one
        // from a field.
        for (auto& load : soundLoads) load();
        ctx.field = "ballSpeed";
        // The negated comparison also refuses NaN, which a plain <= 0 test would let through.
        if (!(asset->ballSpeed > 0)) ctx.Fail("ballSpeed must be greater than 0 (passes divide their length by it)");
        ctx.field = "slowMotionTimeScale";
        if (!(asset->slowMotionTimeScale > 0 && asset->slowMotionTimeScale <= 1))
            ctx.Fail("slowMotionTimeScale must be in (0, 1]");
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
    return asset;
}

void DataGameMain::Init(const Dravik::LayerTable& layers) {
    // Default is a plain pointer and keeps nothing alive: the level manager's shared_ptr must
    // outlive its use.
    Default = this;
    LayerBorder = layers.NameToLayer("Border");
    LayerBorderKillOnFly = layers.NameToLayer("Border Kill On Fly");
    LayerRagdoll = layers.NameToLayer("Ragdoll");
    LayerEnemy = layers.NameToLayer("Enemy");
    ProcessorSaveLoad::OnLocalDataUpdated.Subscribe(Delegate::Bind<&DataGameMain::HandleLocalDataUpdated>(this));
}

// Taking a member pointer lets callers name a sound before any settings exist; the null test is
// made here once.
void DataGameMain::PlaySound(AudioPlayData DataGameMain::*sound) {
    if (!Default || !ProcessorSoundPool::Default) return;
    AudioPlayData& data = Default->*sound;
    if (data.clip.Empty()) return;
    data.Play(PoolLevel::GameLevel);
}

void EditorHelper::OnCreate() {
    // Only the helper component is passed for removal, and nothing may use its members after this
    // call.
    if (!Application::IsEditor()) GetScene().DestroyImmediate(*this);
}

std::shared_ptr<DataGameMain> EditorHelper::GetDataGameMain() {
    // A null result is not remembered, so the next call asks the cache again.
    if (!dataGameMain) dataGameMain = AssetCache<DataGameMain>::Get(DataGameMain::kResourcePath);
    return dataGameMain;
}

} // namespace Dravik::Source
