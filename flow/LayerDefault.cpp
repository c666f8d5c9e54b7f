#include "flow/LayerDefault.h"

#include <stdexcept>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/store/PreferencesStore.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

void LayerDefault::OnCreate() {
    Analytics::Initialize();
    TimeScale = 1;
    MonoUI::Default->SetCurState(MonoUI::State::MainMenu);
    curLevelIndex = PreferencesStore::GetInt(SaveKeyLastLevelIndex, 0);
    // A negative stored index (a hand-edited or foreign file) plays the first level.
    if (curLevelIndex < 0) curLevelIndex = 0;
    dataGameMain = AssetCache<DataGameMain>::Get(DataGameMain::kResourcePath);
    dataGameMain->Init(GetScene().Layers());
    if (levels.empty()) throw std::runtime_error("LayerDefault: the levels list is empty; the game has nothing to play");
    Restart();
}

void LayerDefault::OnDestroy() {
    if (Default == this) Default = nullptr;
}

const LayerDefault::Level& LayerDefault::CurLevel() const { return levels.at(static_cast<size_t>(curLevelIndex)); }

void LayerDefault::SetPlaying(bool value) {
    playing = value;
    if (value && playerCtrlStartFrom) playerCtrlStartFrom->SetAsCurrent();
}

void LayerDefault::SetPlayerWon(bool value) {
    if (value) Analytics::LogEvent("level_" + std::to_string(curLevelIndex) + "_won", 1);
    playerWon = value;
}

void LayerDefault::SetAnimSpeedGlobal(float value) {
    for (auto& player : animationPlayers)
        if (player) player->SetSpeed(value);
    animSpeedGlobal = value;
    OnAnimationGlobalSpeedChanged.Raise();
}

void LayerDefault::Restart() {
    const int count = static_cast<int>(levels.size());
    if (playerWon) {
        curLevelIndex += 1;
        if (curLevelIndex >= count) curLevelIndex = 0;
        Analytics::LogEvent("level_" + std::to_string(curLevelIndex) + "_started", 1);
        playerWon = false;
    } else if (firstStartPassed) {
        Object().SendMessage(Advertising::kShowMessage);
        Analytics::LogEvent("level_" + std::to_string(curLevelIndex) + "_restarted", 1);
    } else {
        firstStartPassed = true;
    }
    if (curLevelIndex >= count) curLevelIndex = 0;
    PreferencesStore::SetInt(SaveKeyLastLevelIndex, curLevelIndex);
    PreferencesStore::Save();
    DataGameMain::Default->Scores = 0;
    MonoUI::Default->SetCurState(MonoUI::State::MainMenu);
    // A pass still in the air (a restart right on the winning shot) dies with the old
    // level's players; its flags must not outlive it, or the new level's player would
    // wait for a ball that never lands and never run.
    MonoPlayerController::ResetStatics();
    UpdateLevel();
    SetAnimSpeedGlobal(1);
    pause = false;
}

void LayerDefault::UpdateLevel() {
    EnableSelectedLevel(curLevelIndex);
    std::vector<MonoPlayerController*> firsts;
    for (MonoPlayerController* p : GetScene().FindAll<MonoPlayerController>())
        if (p->isFirstOnStart) firsts.push_back(p);
    if (firsts.size() > 1)
        ProcessorDebug::LogError(this, "Detected more than one FIRST player on level: " + std::to_string(curLevelIndex));
    if (firsts.empty())
        throw std::runtime_error("level " + std::to_string(curLevelIndex) + " (" + CurLevel().levelTemplate.Path() +
                                 ") has no player marked isFirstOnStart");
    playerCtrlStartFrom = firsts.front();
    firsts.front()->SetAsCurrent();
    animationPlayers.clear();
    for (AnimationPlayer* a : GetScene().FindAll<AnimationPlayer>()) animationPlayers.emplace_back(a);
}

void LayerDefault::EnableSelectedLevel(int levelIndex) {
    if (MonoBallController::Default && MonoBallController::Default->rigidbody) {
        RigidBody& ball = *MonoBallController::Default->rigidbody;
        ball.GetTransform().SetParent(nullptr, true);
        ball.SetVelocity({0, 0, 0});
        ball.SetAngularVelocity({0, 0, 0});
        // A level end left the ball rolling free under gravity; the new level carries
        // it again, moved only by the players' physics moves.
        ball.SetKinematic(true);
        ball.SetUseGravity(false);
    }
    Transform& holder = levelHolder->GetTransform();
    while (holder.ChildCount() > 0) {
        SceneObject& child = holder.Child(0)->Object();
        child.GetTransform().SetParent(nullptr, true);
        GetScene().DestroyImmediate(child);
    }
    const Level& level = levels.at(static_cast<size_t>(levelIndex));
    if (!level.skybox.Empty()) RenderSettings::SetSky(GetScene(), level.skybox.Get());
    LoadResult r = level.levelTemplate.Get()->Instantiate(GetScene(), &holder);
    if (!r) throw std::runtime_error(r.error);
}

float LayerDefault::Level::LevelDistanceTotal() const {
    if (!MonoGatesController::Current())
        throw std::runtime_error("LevelDistanceTotal: the level has no goal gates");
    return MonoGatesController::Current()->GetTransform().Position().z -
           Default->playerCtrlStartFrom->GetTransform().Position().z;
}

} // namespace Dravik::Source
