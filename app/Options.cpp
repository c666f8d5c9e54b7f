/*
 * Turns the command line into an Options value or a single error message. ParseOptions walks the
 * arguments once, checking each value as it is read, and tests combinations of flags only after
 * the loop, so the order of flags does not matter there. The first problem ends the parse. A
 * negative frames, level or edit means the flag was not given, which is why zero is a real value
 * for each of them. Files and folders are not looked at here.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>

namespace Dravik::App {

namespace {
// The languages the game's texts are written in.
constexpr const char* kLanguages[] = {"English", "Russian"};

// Ignores case, and both texts must end together, so "Eng" does not match "English". The casts are
// needed because tolower is undefined for negative char values.
bool SameLetters(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The whole text must be the number: "12a", " 5", "+5" and an empty string are refused, as is a
// value too large for int. After "12a" out already holds 12, so callers must not use it when this
// returns false.
bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
} // namespace

// Written by hand, so a new option, language or default has to be changed here as well as in the
// parser.
std::string HelpText() {
    return "usage: dravik [options]\n"
           "  --help               show this text and exit\n"
           "  --version            print the version and exit\n"
           "  --headless           run without a window, GL or audio device\n"
           "  --frames N           run N game frames of 1/60 s each (a window paces them by the clock), then exit\n"
           "  --data DIR           the data folder (default: beside the executable, else the source tree)\n"
           "  --save-dir DIR       where saves and preferences go (default: the XDG data folder)\n"
           "  --window WxH         window size in pixels (default 540x960; a replay: its screen's shape)\n"
           "  --screenshot FILE    write the frame drawn after --frames N to a PNG and exit\n"
           "                       (the last frame when a replay ends sooner)\n"
           "  --screenshots DIR    write every frame's picture as DIR/000001.png, 000002.png, ...\n"
           "                       (needs --frames N, except with --replay: every recorded frame)\n"
           "  --lang LANGUAGE      use this language instead of the device's (English, Russian)\n"
           "  --level N            play level N (0-based)\n"
           "  --autoplay           let the autopilot play (headless: until the level is won or failed)\n"
           "  --record FILE        write the pointer input of every frame to FILE (docs/input-recording.md)\n"
           "  --replay FILE        play back recorded pointer input\n"
           "  --check-levels       check every level (with --level N: that one) and exit\n"
           "  --resave-levels      write every level file back in the level editor's form and exit\n"
           "  --edit N             open level N (0-based) in the level editor (a window; docs/levels.md)\n"
           "The last line of a headless run is a one-line JSON summary.\n";
}

// The options are copied into the result only at the very end, so a result with an error carries
// default options, not half-filled ones. When a flag with a value is repeated, the last one wins.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options o;
    ParseResult r;
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty value ("") is no value: it would silently mean the default.
        bool emptyGiven = false;
        // Steps past the value only when it accepts one. An argument starting with "--" is taken
        // as the next flag, so "--record --headless" reports a missing file name instead of
        // recording to a file called --headless. A single dash passes: "--level -1" reaches the
        // number check and gets its message.
        auto value = [&](std::string& out) -> bool {
            emptyGiven = i + 1 < args.size() && args[i + 1].empty();
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0 || args[i + 1].empty()) return false;
            out = args[++i];
            return true;
        };
        auto missing = [&](const std::string& msg) { return fail(msg + (emptyGiven ? ", got an empty value" : "")); };
        std::string v;
        // Parsing goes on after --help and --version, so a mistake later on the line is still
        // reported as an error.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--check-levels") o.checkLevels = true;
        else if (a == "--resave-levels") o.resaveLevels = true;
        else if (a == "--frames") {
            if (!value(v)) return missing("dravik: --frames needs a number of frames");
            if (!ParseInt(v, o.frames) || o.frames < 0)
                return fail("dravik: --frames expects a whole number of 0 or more, got \"" + v + "\"");
        } else if (a == "--level") {
            if (!value(v)) return missing("dravik: --level needs a level number");
            if (!ParseInt(v, o.level) || o.level < 0)
                return fail("dravik: --level expects a level number of 0 or more, got \"" + v + "\"");
        } else if (a == "--edit") {
            if (!value(v)) return missing("dravik: --edit needs a level number");
            if (!ParseInt(v, o.edit) || o.edit < 0)
                return fail("dravik: --edit expects a level number of 0 or more, got \"" + v + "\"");
        } else if (a == "--window") {
            if (!value(v)) return missing("dravik: --window needs a size such as 540x960");
            auto x = v.find('x');
            int w = 0, h = 0;
            // The npos test has to come first, since both substr calls rely on a found x.
            // "540x960" splits into 540 and 960; "540x960x2" leaves "960x2" for the height and is
            // refused, and so is a capital X.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192)
                return fail("dravik: --window expects WIDTHxHEIGHT between 64 and 8192, got \"" + v + "\"");
            o.windowWidth = w;
            o.windowHeight = h;
            // Lets later code tell a requested 540x960 from the default of the same size.
            o.windowGiven = true;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return missing("dravik: --data needs a folder");
        } else if (a == "--save-dir") {
            if (!value(o.saveDir)) return missing("dravik: --save-dir needs a folder");
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return missing("dravik: --screenshot needs a PNG file name");
        } else if (a == "--screenshots") {
            if (!value(o.screenshots)) return missing("dravik: --screenshots needs a folder for the pictures");
        } else if (a == "--lang") {
            if (!value(v)) return missing("dravik: --lang needs a language: English or Russian");
            // Stores the list's own spelling, so "russian" becomes "Russian" and later code need
            // not ignore case.
            const char* known = nullptr;
            for (const char* name : kLanguages)
                if (SameLetters(v, name)) known = name;
            if (!known) return fail("dravik: --lang \"" + v + "\" is not a language of the game; expected English or Russian");
            o.lang = known;
        } else if (a == "--record") {
            if (!value(o.record)) return missing("dravik: --record needs a file name");
        } else if (a == "--replay") {
            if (!value(o.replay)) return missing("dravik: --replay needs a file name");
        } else {
            return fail("dravik: unknown option \"" + a + "\" (try --help)");
        }
    }
    if (!o.record.empty() && !o.replay.empty()) return fail("dravik: --record and --replay cannot be used together");
    if (o.edit >= 0) {
        // The editor is a window of its own: the flags of a played or checked run mean nothing to it.
        const char* clash = o.headless ? "--headless" : o.autoplay ? "--autoplay" : !o.record.empty() ? "--record"
                            : !o.replay.empty() ? "--replay" : o.checkLevels ? "--check-levels" : o.level >= 0 ? "--level"
                            : !o.screenshots.empty() ? "--screenshots" : o.resaveLevels ? "--resave-levels" : nullptr;
        if (clash) return fail(std::string("dravik: --edit opens the level editor and cannot be used with ") + clash);
        // Lets Game::Start name --edit when the level does not exist.
        o.levelOrigin = "--edit";
    }
    // A replay brings its own number of frames, so it needs no --frames. An explicit --frames 0
    // also passes, because only a negative count means none was given.
    if (!o.screenshots.empty() && o.frames < 0 && o.replay.empty())
        return fail("dravik: --screenshots needs --frames N, the number of pictures to write");
    r.options = o;
    return r;
}

} // namespace Dravik::App
