#include "flow/LayerDefault.h"

#include <optional>
#include <stdexcept>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "flow/MonoUI.h"
#include "input/MonoCamera.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Application.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/SaveValue.h"
#include "services/ProcessorDebug.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

void LayerDefault::Describe(Fields<LayerDefault>& f) {
    f.Add("levels", &LayerDefault::levels)
        .Add("levelHolder", &LayerDefault::levelHolder, Required())
        .Needs<MonoUI>()
        .Needs<MonoBallController>()
        .Needs<ProcessorDeferredOperation>();
}

void LayerDefault::CheckLevels() {
    if (levels.empty()) throw std::runtime_error("LayerDefault: the levels list is empty; the game has nothing to play");
    for (size_t i = 0; i < levels.size(); ++i) {
        const Level& level = levels[i];
        const std::string& path = level.levelTemplate.Path();
        std::string error;
        const std::vector<SceneObject*>* roots = level.levelTemplate.Get()->Prototype(GetScene(), error);
        if (!roots) throw std::runtime_error(error);
        // What a level must hold to be won: goal gates, and a first player to start from.
        bool gates = false, first = false;
        std::vector<const Transform*> stack;
        for (SceneObject* r : *roots) stack.push_back(&r->GetTransform());
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            if (!t->Object().ActiveSelf()) continue;
            for (const auto& c : t->Object().Components()) {
                gates = gates || dynamic_cast<const MonoGatesController*>(c.get());
                if (auto* p = dynamic_cast<const MonoPlayerController*>(c.get())) first = first || p->isFirstOnStart;
            }
            for (const Transform* child : t->Children()) stack.push_back(child);
        }
        // A level being made in the editor may lack them for a while; its check says so.
        if (Application::IsEditor()) continue;
        const std::string where = path + " (level " + std::to_string(i) + ")";
        if (!gates) throw std::runtime_error(where + ": no active object has a MonoGatesController; expected the goal gates");
        if (!first) throw std::runtime_error(where + ": no active player has isFirstOnStart; expected the player to start from");
    }
}

void LayerDefault::OnCreate() {
    lastStart = Start();
}

LayerDefault::StartResult LayerDefault::Start() {
    // Bad data stops the start with one line naming it; what the start then built is
    // left as it is, and the caller (the game's run) decides not to play it.
    try {
        Analytics::Initialize();
        TimeScale = 1;
        MonoUI::Default->SetCurState(MonoUI::State::MainMenu);
        if (levels.empty()) return {false, "LayerDefault: the levels list is empty; the game has nothing to play"};
        curLevelIndex = ReadStoredLevelIndex();
        dataGameMain = AssetCache<DataGameMain>::Get(DataGameMain::kResourcePath);
        dataGameMain->Init(GetScene().Layers());
        // Every level is read, with every resource it names, before the first one
        // plays: a damaged one stops the start, not the moment a player reaches it.
        CheckLevels();
        Restart();
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
    return {};
}

int LayerDefault::ReadStoredLevelIndex() const {
    std::optional<Json> stored = PreferencesStore::GetValue(SaveKeyLastLevelIndex);
    if (!stored) return 0;
    const size_t count = levels.size();
    int index = 0;
    std::string expected;
    if (FromValue(*stored, index, expected) && index >= 0 && static_cast<size_t>(index) < count) return index;
    // Not a level of this game (text, a fraction, a level past the end): the file is
    // kept aside, saying so, rather than quietly overwritten by level 0.
    PreferencesStore::SetAside("entry \"" + SaveKeyLastLevelIndex + "\" holds " + ValueShown(*stored) +
                               "; expected a level from 0 to " + std::to_string(count - 1));
    return 0;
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
    // The flight of a winning shot may not have landed (continue pressed within its last
    // frames): its end would have put the camera back, and nothing else will.
    if (MonoCamera::Default) MonoCamera::Default->ResetView();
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
    if (firsts.empty() && Application::IsEditor()) {
        playerCtrlStartFrom = nullptr; // the editor shows the level as it is; play is not started
        return;
    }
    if (firsts.empty())
        throw std::runtime_error("level " + std::to_string(curLevelIndex) + " (" + CurLevel().levelTemplate.Path() +
                                 ") has no player marked isFirstOnStart");
    playerCtrlStartFrom = firsts.front();
    firsts.front()->SetAsCurrent();
    // A level built for editing keeps its clips at their own speed: the list (and the
    // global speed it carries) is for play.
    if (Application::IsEditing()) return;
    animationPlayers.clear();
    for (AnimationPlayer* a : GetScene().FindAll<AnimationPlayer>()) animationPlayers.emplace_back(a);
}

void LayerDefault::EnableSelectedLevel(int levelIndex) {
    if (MonoBallController::Default && MonoBallController::Default->rigidbody) {
        RigidBody& ball = *MonoBallController::Default->rigidbody;
        ball.GetTransform().SetParent(nullptr, true);
        ball.SetVelocity({0, 0, 0});
        ball.SetAngularVelocity({0, 0, 0});
        // A flight cut short by the restart asked for one more step towards the old
        // goal; the ball belongs to the new level's first player now.
        ball.CancelMoves();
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
