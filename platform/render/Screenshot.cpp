/*
 * Turns a bottom-up RGBA8 frame into a PNG in stages: the rows are flipped, the picture is encoded
 * into memory, and the bytes go to a temporary file that is renamed over the target. Encoding
 * first means a failed encode touches no file. Each failure returns false with a message in error,
 * and a failed write or rename also removes the temporary file.
 */
#include "platform/render/Screenshot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Dravik {

namespace {
void Collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Every write, the flush and the close are checked: a full disk shows at any of them,
// and a picture cut short must never take the place of the old one.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than asked, so done advances by n and the loop sends the
        // rest.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // EINVAL means this kind of file cannot be synced, so it does not count as a failed write.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    if (!ok) why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
}
} // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string& error) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4) {
        error = "screenshot \"" + path + "\": no picture to write";
        return false;
    }
    std::vector<uint8_t> top(rgba.size());
    size_t row = static_cast<size_t>(w) * 4;
    // PNG stores the top row first: with h = 3, output row 0 is copied from input row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba.data() + static_cast<size_t>(h - 1 - y) * row, row, top.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255; // the window is opaque
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(&Collect, &png, w, h, 4, top.data(), static_cast<int>(row)) || png.empty()) {
        error = "screenshot \"" + path + "\": cannot encode the picture";
        return false;
    }
    // Placed beside the target so that rename stays within one file system and replaces the old
    // file in one step.
    std::string tmp = path + ".tmp";
    std::string why;
    if (!WriteWhole(tmp, png, why)) {
        error = "screenshot \"" + path + "\": cannot write " + tmp + ": " + why +
                (::access(path.c_str(), F_OK) == 0 ? "; the old file is kept" : "");
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "screenshot \"" + path + "\": cannot rename " + tmp + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace Dravik
