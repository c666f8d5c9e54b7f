/*
 * Starts the game as a separate process, waits for it up to a time limit, and returns its exit
 * code and the chosen lines of its error output. Standard error goes through a file in the scratch
 * folder, read only once the process has ended. A failed start, a lost process or a timeout is
 * also reported as a test failure.
 */
#include "tests/harness/GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX expects a program to declare this variable itself.
extern char** environ;

namespace Dravik::Testing {

namespace {

// This process's environment with the run's settings over it.
std::vector<std::string> ChildEnvironment(const GameProcessRun& run) {
    std::vector<std::pair<std::string, std::string>> settings = {{"SDL_AUDIODRIVER", "dummy"}};
    settings.insert(settings.end(), run.env.begin(), run.env.end());
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // The "=" is part of the comparison, so a setting named PATH does not replace PATHEXT.
        for (const auto& [name, value] : settings)
            replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced) out.emplace_back(*e);
    }
    for (const auto& [name, value] : settings) out.push_back(name + "=" + value);
    return out;
}

bool Kept(const std::string& line, const GameProcessRun& run) {
    if (run.keepLinesStartingWith.empty()) return true;
    for (const std::string& start : run.keepLinesStartingWith)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

} // namespace

GameProcessExit RunGameProcess(const std::string& executable, const GameProcessRun& run, const std::filesystem::path& scratch) {
    GameProcessExit out;
    const std::string err = (scratch / "stderr.txt").string();
    std::vector<std::string> args = run.args, env = ChildEnvironment(run);
    std::string exe = executable;
    // These arrays only point into exe, args and env, so those strings must stay unchanged until
    // the spawn. Both end with a null pointer, as posix_spawn requires.
    std::vector<char*> argv{exe.data()}, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns the error number itself, so that value, not errno, goes to strerror.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(spawned);
        return out;
    }

    // Polled rather than waited for, so that a game that never ends is stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(run.seconds);
    int status = 0;
    for (;;) {
        // With WNOHANG this returns 0 while the game is still running. Asking before the deadline
        // check lets a game that has just finished count as finished.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "lost " << exe << ": " << std::strerror(errno);
            return out;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            out.timedOut = true;
            ADD_FAILURE() << exe << " did not finish within " << run.seconds << " s and was killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A normal exit keeps its code, so 3 stays 3; death by a signal follows the shell's
    // convention, so SIGKILL (9) gives 137.
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);)
        if (Kept(line, run)) out.errorLines.push_back(line);
    return out;
}

} // namespace Dravik::Testing
