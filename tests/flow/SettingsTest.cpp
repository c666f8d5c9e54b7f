// The settings asset is checked where it enters: every field of the right kind, a
// positive ball speed; a bad value is one line naming the file and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flow/DataGameMain.h"
#include "platform/data/Resources.h"

using namespace Dravik;
using namespace Dravik::Source;

TEST(Settings, BadValuesNameTheFileAndTheField) {
    const auto root = std::filesystem::temp_directory_path() / ("dravik_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const auto previous = Resources::Root();
    Resources::SetRoot(root);
    struct Case {
        const char* json;
        const char* field;
    };
    for (const Case& c : {Case{R"({"ballSpeed": 0, "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": -3, "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": "fast", "slowMotionTimeScale": 0.2})", "ballSpeed"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2, "Scores": 1.5})", "Scores"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2, "ballSped": 1})", "ballSped"},
                          Case{R"({"ballSpeed": 20, "slowMotionTimeScale": 0})", "slowMotionTimeScale"}}) {
        std::ofstream(root / "DataGameMain.json") << c.json;
        std::string error;
        EXPECT_EQ(DataGameMain::LoadAsset("DataGameMain", error), nullptr) << c.json;
        EXPECT_NE(error.find("DataGameMain"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + c.field + "\""), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::ofstream(root / "DataGameMain.json") << R"({"ballSpeed": 20, "slowMotionTimeScale": 0.2})";
    std::string error;
    EXPECT_NE(DataGameMain::LoadAsset("DataGameMain", error), nullptr) << error;
    Resources::SetRoot(previous);
    std::filesystem::remove_all(root);
}
