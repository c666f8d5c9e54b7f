// Any bytes as a scene or level file, loaded with every component type the game
// registers, over the real data folder (templates, rigs and clips resolve there):
// either the objects load, or the loader answers with one error line and leaves
// nothing behind. Anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Game.h"
#include "platform/core/Log.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    App::RegisterAllComponents();
    Resources::SetRoot(DRAVIK_FUZZ_DATA_DIR);
    Log::SetSink([](LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Read as the game reads a data file: nesting checked first, then parsed.
    Json file;
    std::string parseError;
    if (!ParseDataJson(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", file, parseError)) {
        if (parseError.rfind("fuzz.json: ", 0) != 0 || parseError.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    Scene scene;
    Scene::SetCurrent(&scene);
    std::string error;
    if (!SceneFile::LoadLayers(scene, error)) __builtin_trap(); // the real physics.json loads
    LoadResult r = SceneFile::LoadJson(scene, file, "fuzz.json");
    if (!r) {
        if (r.error.empty() || r.error.find('\n') != std::string::npos) __builtin_trap(); // one line
        if (scene.ObjectCount() != 0) __builtin_trap();                                   // nothing left behind
    }
    scene.Clear();
    Scene::SetCurrent(nullptr);
    return 0;
}
