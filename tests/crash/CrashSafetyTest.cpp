// Killing the game while it writes: a writer process saves the preferences and a save
// file over and over through the real stores; the test kills it with SIGKILL at seeded
// random moments, a thousand times, and after every kill checks that each file holds
// either what it held before the write in flight or exactly what that write was
// writing, and that the stores read it back without finding anything damaged.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/core/Application.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/SaveFiles.h"
#include "tests/crash/writer/CrashContent.h"

extern char** environ;

using namespace Dravik;
namespace fs = std::filesystem;

namespace {

struct Writer {
    pid_t pid = -1;
    int out = -1; // read end of the writer's standard output
    std::string pending;
    long long lastDone = 0; // the last generation it reported as written

    bool Start(const fs::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string exe = DRAVIK_CRASH_WRITER, arg = dir.string();
        char* argv[] = {exe.data(), arg.data(), nullptr};
        int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
        return rc == 0;
    }
    // Reads what is there, waiting up to `timeoutMs` for more; false at end of output.
    bool Drain(int timeoutMs) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return true;
        char buf[4096];
        ssize_t n = ::read(out, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            lastDone = std::stoll(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        return true;
    }
    // Kills it, waits for it and reads everything it reported before it died.
    int Kill() {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        while (Drain(1000)) {}
        ::close(out);
        return status;
    }
};

long long PrefsGeneration() {
    return CrashTest::GenerationOf(PreferencesStore::GetString(CrashTest::kPrefsKey));
}

// The generation the save file holds, checking its three entries belong together;
// -1 when they do not.
long long SaveGeneration() {
    SaveData d = SaveFiles::LoadFile(CrashTest::kSaveFile);
    if (d.Size() == 0) return 0;
    if (d.Size() != 3) return -1;
    long long n = d.Get<int>(CrashTest::kSaveGeneration);
    if (CrashTest::GenerationOf(d.Get<std::string>(CrashTest::kSaveText)) != n) return -1;
    if (d.Get<int>(CrashTest::kSaveCheck) != n * 7 + 3) return -1;
    return n;
}

// Removes the temporary files a killed write left; true if there was one (the kill
// landed inside a write).
bool RemoveHalfWritten(const fs::path& dir) {
    bool any = false;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp") any = fs::remove(e.path()) || any;
    return any;
}

bool AnyDamagedCopyKept(const fs::path& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

} // namespace

TEST(CrashSafety, EveryKillLeavesTheOldOrTheNewContentOfEachFile) {
    const fs::path dir = fs::temp_directory_path() / ("dravik_crash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Application::SetSaveDir(dir.string());

    std::mt19937 rng(20240611);
    constexpr int kKills = 1000;
    long long prefsBefore = 0, saveBefore = 0;
    long long writtenGenerations = 0;
    int killedBeforeFirstWrite = 0, killedInsideAWrite = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Writer w;
        ASSERT_TRUE(w.Start(dir)) << "cannot start " << DRAVIK_CRASH_WRITER;
        // Most kills land in the middle of the write loop; one in four during start-up
        // or the very first write.
        if (rng() % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        } else {
            while (w.lastDone == 0) ASSERT_TRUE(w.Drain(5000)) << "the writer stopped before its first write";
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 12000));
        }
        int status = w.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << kill << ": the writer ended by itself (status " << status << ")";
        if (w.lastDone == 0) ++killedBeforeFirstWrite;

        // Before the write in flight each file held its previous generation (or, once
        // the writer reported one, that); the write in flight is the one after it.
        const long long oldPrefs = w.lastDone ? w.lastDone : prefsBefore;
        const long long oldSave = w.lastDone ? w.lastDone : saveBefore;
        const long long inFlight = (w.lastDone ? w.lastDone : prefsBefore) + 1;
        const long long prefs = PrefsGeneration();
        const long long save = SaveGeneration();
        ASSERT_TRUE(prefs == oldPrefs || prefs == inFlight)
            << "kill " << kill << ": prefs.json holds generation " << prefs << ", expected " << oldPrefs << " or " << inFlight;
        ASSERT_TRUE(save == oldSave || save == inFlight)
            << "kill " << kill << ": " << CrashTest::kSaveFile << " holds generation " << save << ", expected " << oldSave
            << " or " << inFlight;
        ASSERT_FALSE(AnyDamagedCopyKept(dir)) << "kill " << kill << ": a store found a damaged file";
        if (RemoveHalfWritten(dir)) ++killedInsideAWrite;
        prefsBefore = prefs;
        saveBefore = save;
        writtenGenerations = prefs;
    }
    // The kills landed all over the loop, not only before or between writes.
    EXPECT_GT(writtenGenerations, kKills / 2) << "the writer hardly wrote anything between kills";
    EXPECT_GT(killedBeforeFirstWrite, 20);
    EXPECT_GT(killedInsideAWrite, kKills / 25) << "too few kills landed inside a write to show anything";
    std::printf("crash test: %d kills, %lld generations written, %d kills inside a write, %d before the first "
                "finished write\n",
                kKills, writtenGenerations, killedInsideAWrite, killedBeforeFirstWrite);
    Application::SetSaveDir("");
    fs::remove_all(dir);
}
