// Any bytes as a save file and as the preferences file, read through the real stores:
// the entries load (and read back as every kind the game asks for, or throw SaveError),
// or the file is kept aside and the store starts empty. Anything else is a bug. The
// seeds in fuzz/corpus/save include deep nesting and long values, where readers that
// recurse or copy without bound would fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/RunMemory.h"
#include "platform/store/SaveFiles.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {
fs::path g_dir;

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

template <class T> void TryGet(const SaveData& d, const std::string& key) {
    try {
        (void)d.Get<T>(key);
    } catch (const SaveError&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fs::temp_directory_path() / ("dravik_fuzz_save_" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    Application::SetSaveDir(g_dir.string());
    Log::SetSink([](LogLevel, std::string_view) {});
    // Thousands of files a second: waiting for the disk on each would be most of the run.
    Store::SetDurableWrites(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (auto& e : fs::directory_iterator(g_dir)) fs::remove_all(e.path());
    // Each input is a launch of its own.
    Store::ForgetRunMemory();

    Write(g_dir / "saves.txt", data, size);
    SaveData d = SaveFiles::LoadFile("saves.txt");
    for (const std::string& key : d.Keys()) {
        TryGet<int>(d, key);
        TryGet<int64_t>(d, key);
        TryGet<float>(d, key);
        TryGet<double>(d, key);
        TryGet<bool>(d, key);
        TryGet<std::string>(d, key);
        TryGet<Bytes>(d, key);
    }
    // Whatever was read, a save over it works and reads back.
    SaveFiles::Save("saves.txt?tag=Fuzz", 7);
    if (SaveFiles::Load<int>("saves.txt?tag=Fuzz") != 7) __builtin_trap();

    Write(PreferencesStore::FilePath(), data, size);
    (void)PreferencesStore::GetInt("LastLevelIndex", 0);
    (void)PreferencesStore::GetString("Language");
    if (!PreferencesStore::SetInt("LastLevelIndex", 3) || PreferencesStore::GetInt("LastLevelIndex") != 3)
        __builtin_trap();
    return 0;
}
