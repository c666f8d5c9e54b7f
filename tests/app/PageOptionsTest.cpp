// The web page's address as options: each parameter means what its flag means, a bad
// value gets the flag's own line, and parameters that are not the game's never stop it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "app/PageOptions.h"

using Dravik::App::OptionsFromPage;
using Dravik::App::ParseOptions;

namespace {
using Parameters = std::vector<std::pair<std::string, std::string>>;
}

// Each row gives the page's parameters and the options they must turn into. A level of -1 and an
// empty lang stand for a parameter that was not given, so a row also shows that one parameter
// leaves the others alone.
TEST(PageOptions, ParametersMeanTheirFlags) {
    struct Case {
        const char* what;
        Parameters page;
        int level;
        bool autoplay;
        std::string lang;
        // One warning for each parameter the game does not know: utm_source and fbclid give 2,
        // while the level=1 between them still counts.
        size_t warnings;
    };
    const Case cases[] = {
        {"nothing: the stored level", {}, -1, false, "", 0},
        {"level and autoplay", {{"autoplay", ""}, {"level", "5"}}, 5, true, "", 0},
        {"autoplay=1", {{"autoplay", "1"}}, -1, true, "", 0},
        {"autoplay=0 is off", {{"autoplay", "0"}}, -1, false, "", 0},
        {"language in any case", {{"lang", "russian"}}, -1, false, "Russian", 0},
        {"the last value counts", {{"level", "2"}, {"level", "7"}}, 7, false, "", 0},
        {"a link's own tags are left alone", {{"utm_source", "chat"}, {"level", "1"}, {"fbclid", "x"}}, 1, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = OptionsFromPage(c.page);
        // The checks below read through options, which is empty after a refusal, so this has to
        // stop the test first.
        ASSERT_TRUE(r.parsed.options) << r.parsed.error;
        EXPECT_EQ(r.parsed.options->level, c.level);
        EXPECT_EQ(r.parsed.options->autoplay, c.autoplay);
        EXPECT_EQ(r.parsed.options->lang, c.lang);
        EXPECT_FALSE(r.parsed.options->headless);
        EXPECT_EQ(r.warnings.size(), c.warnings);
        for (const std::string& w : r.warnings) EXPECT_EQ(w.find('\n'), std::string::npos) << w;
    }
}

// The expected text is taken from ParseOptions on the matching command line, so rewording a flag's
// message needs no change here.
TEST(PageOptions, BadValuesGetTheFlagsOwnLine) {
    struct Case {
        Parameters page;
        // Always the flag and then its value: the trace below reads both entries.
        std::vector<std::string> flags; // the command line that must say the same
    };
    const Case cases[] = {
        {{{"level", "abc"}}, {"--level", "abc"}},
        {{{"level", "-1"}}, {"--level", "-1"}},
        {{{"level", ""}}, {"--level", ""}},
        {{{"lang", "Klingon"}}, {"--lang", "Klingon"}},
        {{{"lang", ""}}, {"--lang", ""}},
        // A value that looks like a flag is still only a value.
        {{{"level", "--headless"}}, {"--level", "--headless"}},
    };
    for (const Case& c : cases) {
        const auto r = OptionsFromPage(c.page);
        const std::string expected = ParseOptions(c.flags).error;
        SCOPED_TRACE(c.flags[0] + " \"" + c.flags[1] + "\"");
        EXPECT_FALSE(r.parsed.options);
        // Without this, a value that the command line accepts would give an empty expected line,
        // and two empty errors would compare equal.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(r.parsed.error, expected);
    }
    // The --autoplay flag stands alone, with no value to get wrong, so this message belongs to the
    // page and is spelled out here.
    const auto autoplay = OptionsFromPage({{"autoplay", "yes please"}});
    EXPECT_FALSE(autoplay.parsed.options);
    EXPECT_EQ(autoplay.parsed.error, "dravik: ?autoplay expects no value, 1 or 0, got \"yes please\"");
}
