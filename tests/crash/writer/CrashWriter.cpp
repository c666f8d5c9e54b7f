// crash_writer SAVE_DIR: writes generation after generation of two files through the
// game's stores until it is killed. Generation n of the preferences is one string entry
// (CrashContent(n)); generation n of the save file "progress.txt" is three entries
// committed together. After both files hold generation n it prints "n\n" and flushes,
// so whoever kills it knows the last generation that was fully written.
// The generation to start from is the one the files hold, plus one.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/core/Application.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/SaveFiles.h"
#include "tests/crash/writer/CrashContent.h"

using namespace Dravik;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_writer SAVE_DIR\n");
        return 2;
    }
    Application::SetSaveDir(argv[1]);
    long long n = CrashTest::GenerationOf(PreferencesStore::GetString(CrashTest::kPrefsKey));
    for (;;) {
        ++n;
        if (!PreferencesStore::SetString(CrashTest::kPrefsKey, CrashTest::Content(n))) return 1;
        SaveWriter writer(CrashTest::kSaveFile);
        writer.Write(CrashTest::kSaveGeneration, static_cast<int>(n));
        writer.Write(CrashTest::kSaveText, CrashTest::Content(n));
        writer.Write(CrashTest::kSaveCheck, static_cast<int>(n * 7 + 3));
        writer.Commit();
        std::string line = std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) < 0) return 1;
    }
}
