/*
 * Plays or checks an edited level by starting another process on a temporary copy of the data
 * folder and waiting for it to end. Both entry points follow one path: RunFolders prepares the
 * copy, CommonArgs points the command line at it, Run spawns and waits, and the exit status
 * becomes the result and the message. The folders object must outlive Run, because its destructor
 * deletes the files the child is using.
 */
#include "app/editor/OwnProcessRuns.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Dravik::App {
namespace fs = std::filesystem;

namespace {

// A data folder with the edited level written over its file, and an empty save folder.
struct RunFolders {
    // Stays empty until Make sets it; the destructor relies on that to know whether there is
    // anything to remove.
    fs::path root;
    fs::path data() const { return root / "data"; }
    fs::path saves() const { return root / "saves"; }

    bool Make(const Options& base, const EditedLevel& level, std::string& error) {
        // The process id separates editors running side by side and the counter separates runs
        // within one editor, so two runs do not share a folder.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("dravik_edited_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::error_code ec;
        // Clears what an earlier process with the same id may have left, so that old saves cannot
        // reach this run.
        fs::remove_all(root, ec);
        fs::create_directories(saves(), ec);
        // The copy is skipped when making the folders failed, which keeps the first error in `ec`
        // for the message.
        if (!ec) fs::copy(base.dataDir, data(), fs::copy_options::recursive, ec);
        if (ec) {
            error = "cannot prepare the run in " + root.string() + ": " + ec.message();
            return false;
        }
        const fs::path file = data() / level.file;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << level.text;
        out.close();
        // Tested after close(), since buffered text may reach the disk only there and a full disk
        // would show up no earlier.
        if (!out) {
            error = "cannot write the edited level to " + file.string();
            return false;
        }
        return true;
    }
    // Also cleans up after a Make that failed halfway, as `root` is set before the first step.
    // Pass this struct by reference: a copy going out of scope would delete the folder under the
    // run.
    ~RunFolders() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

std::vector<std::string> CommonArgs(const std::string& executable, const Options& base, const EditedLevel& level,
                                    const RunFolders& folders) {
    std::vector<std::string> args = {executable, "--level", std::to_string(level.index), "--data",
                                     folders.data().string(), "--save-dir", folders.saves().string()};
    if (!base.lang.empty()) args.insert(args.end(), {"--lang", base.lang});
    return args;
}

// Runs `args`, waits for it; its output (stdout and stderr) goes to `output` when given.
// The exit status, or -1 with `error` when it could not run.
int Run(const std::vector<std::string>& args, std::string* output, std::string& error) {
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // has returned.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (::pipe(pipeFds) != 0) {
            error = "cannot start " + args.front() + ": no pipe";
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end: while it stays open, the read loop below would never
    // see end of file.
    if (output) ::close(pipeFds[1]);
    if (spawned != 0) {
        if (output) ::close(pipeFds[0]);
        error = "cannot start " + args.front();
        return -1;
    }
    // Drained before waiting: a child that fills the pipe blocks until someone reads, so waiting
    // first could leave both processes stuck.
    if (output) {
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            output->append(buf, static_cast<size_t>(n));
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            error = "lost the run of " + args.front();
            return -1;
        }
    // A child killed by a signal has no exit status. It is reported as -1, which cannot be
    // mistaken for a real status of 0 to 255.
    if (!WIFEXITED(status)) {
        error = "the run ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
    return WEXITSTATUS(status);
}

// The last line of `output` that starts with `prefix`, or its last line.
std::string LineOf(const std::string& output, const std::string& prefix) {
    // With the prefix "level ", the lines "level 3 ...: ok" and "1 of 1 levels pass" give the
    // first one. If no line matches, as when the run stops on an error, the last non-empty line is
    // returned.
    std::string found, last;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        if (!line.empty()) last = line;
        if (line.rfind(prefix, 0) == 0) found = line;
        at = end + 1;
    }
    return found.empty() ? last : found;
}

} // namespace

std::string OwnExecutable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("dravik") : self.string();
}

bool PlayInOwnWindow(const Options& base, const EditedLevel& level, std::string& message, const std::string& executable) {
    RunFolders folders;
    if (!folders.Make(base, level, message)) return false;
    std::vector<std::string> args = CommonArgs(executable, base, level, folders);
    args.insert(args.end(), {"--window", std::to_string(base.windowWidth) + "x" + std::to_string(base.windowHeight)});
    std::string error;
    // Without an output string the child keeps the editor's own stdout and stderr. The call blocks
    // until the played window closes.
    const int status = Run(args, nullptr, error);
    if (status < 0) {
        message = level.file + ": the play did not run: " + error;
        return false;
    }
    if (status != 0) {
        message = level.file + ": the play ended with exit status " + std::to_string(status);
        return false;
    }
    message = level.file + ": played";
    return true;
}

bool CheckInOwnProcess(const Options& base, const EditedLevel& level, std::string& message,
                       const std::string& executable) {
    RunFolders folders;
    if (!folders.Make(base, level, message)) return false;
    std::vector<std::string> args = CommonArgs(executable, base, level, folders);
    // Goes in right after the executable, which must remain the first argument.
    args.insert(args.begin() + 1, {"--check-levels"});
    std::string output, error;
    const int status = Run(args, &output, error);
    if (status < 0) {
        message = level.file + ": the check did not run: " + error;
        return false;
    }
    message = LineOf(output, "level ");
    if (message.empty()) message = level.file + ": the check printed nothing (exit status " + std::to_string(status) + ")";
    // The exit status decides the result; the printed line is just for showing.
    return status == 0;
}

} // namespace Dravik::App
