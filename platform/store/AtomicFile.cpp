/*
 * Reads save files whole under a size limit and replaces them in one step. A write fills a
 * temporary file beside the target, flushes it, renames it over the target and then syncs the
 * folder, so the target's name leads to the old contents until the new ones are complete. File
 * operations that fail return a result and put the reason in `error`. A file can also be moved
 * aside under a numbered name, which keeps its contents.
 */
#include "platform/store/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Application.h"
#if defined(__EMSCRIPTEN__)
#include "platform/store/BrowserPersist.h"
#endif

namespace Dravik::Store {
namespace fs = std::filesystem;

namespace {
// When false, both the file's fsync and the folder sync are skipped; the temporary file and the
// rename remain.
bool g_durable = true;

// Reads errno, so it must run before another call can overwrite it.
std::string Errno(const std::string& what, const fs::path& p) {
    return what + " " + p.string() + ": " + std::strerror(errno);
}

// One write may accept fewer bytes than asked: if 4 of 10 are taken, the next call starts at
// offset 4 with 6 left. A call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename is only durable once the folder's entry is on disk too.
void SyncFolder(const fs::path& folder) {
    if (!g_durable) return;
#if defined(__EMSCRIPTEN__)
    // In a page the folder is in memory; durable means copied to the browser's storage.
    (void)folder;
    PersistToBrowser();
    return;
#endif
    // An empty folder comes from a path without a parent part, which means the current directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

fs::path SaveFolder() {
    const std::string& dir = Application::SaveDir();
    return dir.empty() ? fs::path(Application::DefaultSaveDir()) : fs::path(dir);
}

bool IsPlainFileName(std::string_view name, std::string& error) {
    auto refuse = [&](const char* why) {
        error = "file name \"" + std::string(name) + "\" " + why +
                "; expected a plain file name inside the save folder";
        return false;
    };
    if (name.empty()) return refuse("is empty");
    if (name == "." || name == "..") return refuse("names a folder");
    for (char c : name) {
        if (c == '/' || c == '\\') return refuse("contains a path separator");
        if (c == ':') return refuse("contains ':'");
        // Where char is signed, bytes of UTF-8 letters are negative and would pass for control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20) return refuse("contains a control character");
    }
    // Refuses two dots anywhere, so "a..b" fails too.
    if (name.find("..") != std::string_view::npos) return refuse("contains \"..\"");
    return true;
}

// `out` is replaced only on Ok; Missing leaves `error` untouched as well.
ReadResult ReadWholeFile(const fs::path& path, std::string& out, std::string& error, size_t maxBytes) {
    // Non-blocking, so opening a FIFO returns at once; the check below refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A save folder that is a file, or lies under one, holds no saves either.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        error = Errno("cannot open", path);
        return ReadResult::Failed;
    }
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = Errno("cannot read", path);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path.string() + " is not a regular file (" +
                (S_ISDIR(st.st_mode)    ? "a folder"
                 : S_ISFIFO(st.st_mode) ? "a pipe"
                 : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                               : "a socket") +
                ")";
        return ReadResult::NotRegular;
    }
    auto tooLarge = [&] {
        error = path.string() + " holds more than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::TooLarge;
    };
    // Refused on the reported size, before memory is set aside for it.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // The file may grow while it is read: read one byte past the limit to notice.
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes) return tooLarge();
            // With a limit of 100 and a file of 100 bytes, the full buffer grows to 101. If the
            // next read returns nothing, the file fits; if it returns a byte, the limit is passed.
            // An empty file also comes through here to get its first room.
            text.resize(std::min(maxBytes + 1, std::max<size_t>(text.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Errno("cannot read", path);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes) return tooLarge();
    // Drops the unused room, also when the file turned out shorter than its reported size.
    text.resize(got);
    out = std::move(text);
    return ReadResult::Ok;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string& error) {
    fs::path folder = path.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create the folder " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    // In the target's own folder, because a rename cannot cross file systems.
    fs::path temp = path;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Errno("cannot create", temp);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok) error = Errno("cannot write", temp);
    // Flushed before the rename: otherwise a power loss could leave the final name on contents
    // that never reached the disk.
    if (ok && g_durable && ::fsync(fd) != 0) {
        error = Errno("cannot flush", temp);
        ok = false;
    }
    // Closed even after a failure, but an earlier error keeps its message. Close itself can report
    // a write that failed late.
    if (::close(fd) != 0 && ok) {
        error = Errno("cannot close", temp);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = Errno("cannot rename " + temp.string() + " to", path);
        ok = false;
    }
    // Up to here the target has not been touched, so a failure removes only the temporary file.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

void SetDurableWrites(bool durable) {
    g_durable = durable;
}

// Renames to the first free number: with ".corrupt-1" present the file becomes ".corrupt-2". On
// success the original name is free and the new path is returned.
std::optional<fs::path> KeepAside(const fs::path& path, std::string& error) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path target = path;
        target += ".corrupt-" + std::to_string(n);
        if (fs::exists(target, ec)) continue;
        if (::rename(path.c_str(), target.c_str()) != 0) {
            error = Errno("cannot rename " + path.string() + " to", target);
            return std::nullopt;
        }
        SyncFolder(path.parent_path());
        return target;
    }
    error = "too many damaged copies of " + path.string() + " already kept";
    return std::nullopt;
}

} // namespace Dravik::Store
