// The settings asset is checked where it enters: every field of the right kind, a
// positive ball speed; a bad value is one line naming the file and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "flow/DataGameMain.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"
#include "services/ProcessorSaveLoad.h"

using namespace Dravik;
using namespace Dravik::Source;

TEST(Settings, BadValuesNameTheFileAndTheField) {
    // The process id in the folder name keeps test processes running side by side from overwriting
    // each other's settings file.
    const auto root = std::filesystem::temp_directory_path() / ("dravik_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The resource root is shared by the whole process, so the old one is kept and put back before
    // the folder is removed.
    const auto previous = Resources::Root();
    Resources::SetRoot(root);
    struct Case {
        const char* json;
        const char* field;
    };
    // In order: zero, negative, text for a number, a fraction for a whole number, a misspelled
    // key, and a time scale of zero. The misspelled key must be reported even though every
    // required field is present.
    for (const Case& c : {Case{R"({"ballSpeed": 0, "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": -3, "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": "fast", "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2, "Scores": 1.5})", "Scores"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2, "ballSped": 1})", "ballSped"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0})", "slowMotionTimeScale"}}) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(root / "DataGameMain.json") << c.json;
        std::string error;
        EXPECT_EQ(DataGameMain::LoadAsset("DataGameMain", error), nullptr) << c.json;
        EXPECT_NE(error.find("DataGameMain"), std::string::npos) << error;
        // The quotes are part of the search, so a longer name that merely contains the field does
        // not pass.
        EXPECT_NE(error.find(std::string("\"") + c.field + "\""), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // The same file name loads once its content is good, so the earlier failures leave nothing
    // behind. Leaving out Scores is allowed.
    std::ofstream(root / "DataGameMain.json") << R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2})";
    std::string error;
    EXPECT_NE(DataGameMain::LoadAsset("DataGameMain", error), nullptr) << error;
    Resources::SetRoot(previous);
    std::filesystem::remove_all(root);
}

// Init finds the four layers the contact rules test by their names, wherever the table
// puts them (names that only look alike do not count).
TEST(Settings, InitFindsTheFourLayersByName) {
    LayerTable layers;
    // "Borders" sits at a lower number than "Border", so a search that took the first partial
    // match would return 3 instead of 17. "enemy" checks that case matters.
    layers.SetName(3, "Borders");
    layers.SetName(5, "Enemy");
    layers.SetName(9, "Ragdoll");
    layers.SetName(17, "Border");
    layers.SetName(23, "Border Kill On Fly");
    layers.SetName(24, "enemy");
    DataGameMain* const previous = DataGameMain::Default;
    DataGameMain settings;
    settings.Init(layers);
    // Init subscribes the settings to a static event. They live on this test's stack, so a
    // subscription left behind would later call a destroyed object; the second Init below needs
    // the same step.
    ProcessorSaveLoad::OnLocalDataUpdated.Unsubscribe(Delegate::Bind<&DataGameMain::HandleLocalDataUpdated>(&settings));
    EXPECT_EQ(DataGameMain::Default, &settings);
    EXPECT_EQ(DataGameMain::LayerBorder, 17);
    EXPECT_EQ(DataGameMain::LayerBorderKillOnFly, 23);
    EXPECT_EQ(DataGameMain::LayerEnemy, 5);
    EXPECT_EQ(DataGameMain::LayerRagdoll, 9);

    // The real table of the game, read back by name.
    std::string error;
    Scene scene;
    const auto root = Resources::Root();
    Resources::SetRoot(DRAVIK_TEST_DATA_DIR);
    const bool loaded = SceneFile::LoadLayers(scene, error);
    // The root is restored before the assertion, which leaves the test at once when it fails.
    Resources::SetRoot(root);
    ASSERT_TRUE(loaded) << error;
    settings.Init(scene.Layers());
    ProcessorSaveLoad::OnLocalDataUpdated.Unsubscribe(Delegate::Bind<&DataGameMain::HandleLocalDataUpdated>(&settings));
    for (const auto& [name, number] : {std::pair{"Border", DataGameMain::LayerBorder},
                                       std::pair{"Border Kill On Fly", DataGameMain::LayerBorderKillOnFly},
                                       std::pair{"Enemy", DataGameMain::LayerEnemy},
                                       std::pair{"Ragdoll", DataGameMain::LayerRagdoll}}) {
        // A layer that was not found must stop the test here, before its number is used for a
        // lookup.
        ASSERT_GE(number, 0) << name;
        EXPECT_EQ(scene.Layers().LayerToName(number), name);
    }
    // Default still points at the local settings, which are about to be destroyed.
    DataGameMain::Default = previous;
}
