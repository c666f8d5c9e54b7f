// The editor's runs of the level being edited: play it from the game's start menu and
// come back to it as it was, and check it as `dravik --check-levels` does, before it is
// saved.
//
// The game's managers are one of a kind (each is its class's Default), so a second game
// cannot run beside the editor's: a run takes a snapshot of the level, the editor's game
// goes away, the run gets a fresh game of its own, and the editor comes back in another
// fresh game built from the snapshot:
//
//   EditedLevel level;
//   if (!SnapshotLevel(editing->GetScene(), level, error)) ...;
//   editing.reset();
//   Application::SetEditor(false);
//   auto play = GameOnLevel(options, level, error);    // Start(), frames from its menu...
//   play.reset();
//   Application::SetEditor(true);
//   editing = GameOnLevel(options, level, error);      // Start(): the level as it was
//
// Give the runs a save folder of their own (as the editor's game has): a level played
// from the editor must not move the player's progress.
#pragma once

#include <memory>
#include <string>

#include "app/Game.h"
#include "app/Runs.h"

namespace Dravik::App {

// A level as its file would hold it, and where it belongs.
struct EditedLevel {
    int index = 0;        // its place in the level manager's list
    std::string file;     // its resource path, "levels/level_05.json"
    std::string text;     // the bytes LevelWriter writes for it
};

// The level built in `scene` now. False with one line when no level is built there or it
// cannot be written.
bool SnapshotLevel(Scene& scene, EditedLevel& out, std::string& error);

// A game (not started) on `level`: it starts on that level and builds it from the
// snapshot, not from the file. Null with one line when the snapshot does not parse.
std::unique_ptr<Game> GameOnLevel(const Options& base, const EditedLevel& level, std::string& error);

// The level check of --check-levels on the snapshot: its contents, a win by the
// autopilot from the start menu, and a loss by steering into the side border. Every run
// gets a fresh game and a save folder of its own, with the editor flag off (it is put
// back after); the editor's game must be gone. Nothing is saved.
LevelCheck CheckEditedLevel(const Options& base, const EditedLevel& level);

} // namespace Dravik::App
