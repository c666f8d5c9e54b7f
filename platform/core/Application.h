// What the game may ask of the device and the application: the system language, the
// editor flag (on only while a level is open for editing: `dravik --edit`), a request to
// quit, and the data and save folders chosen on the command line.
#pragma once

#include <string>

namespace Dravik {

class Application {
public:
    static std::string SystemLanguage();           // e.g. "English", "Russian"; from --lang or the environment
    static void SetLanguageOverride(std::string language);
    // True while the game runs inside the level editor (`--edit`), whether the level is
    // being edited or played from the editor: the designer drawing is shown and the
    // game's diagnostics are written. Off in every ordinary run.
    static bool IsEditor() { return editor_; }
    static void SetEditor(bool editor) { editor_ = editor; }
    // The editor plays the level it has open: the game runs as in play, the editor
    // flag stays on.
    static void SetPlayingInEditor(bool playing) { playingInEditor_ = playing; }
    // A level is open for editing and not being played: play's clock, physics steps and
    // routines stay off, path followers snap onto their paths instead of walking them.
    static bool IsEditing() { return editor_ && !playingInEditor_; }
    static void Quit() { quitRequested_ = true; }
    static bool QuitRequested() { return quitRequested_; }
    static void ClearQuit() { quitRequested_ = false; }

    static const std::string& SaveDir() { return saveDir_; }
    static void SetSaveDir(std::string dir) { saveDir_ = std::move(dir); }
    // The user's data folder: $XDG_DATA_HOME/dravik or ~/.local/share/dravik.
    static std::string DefaultSaveDir();

    // Maps a locale code such as "ru_RU.UTF-8" or "uk" to a language name.
    static std::string LanguageFromLocale(const std::string& locale);

private:
    static inline bool editor_ = false;
    static inline bool playingInEditor_ = false;
    static inline bool quitRequested_ = false;
    static inline std::string saveDir_;
    static inline std::string languageOverride_;
};

} // namespace Dravik
