// What the crash writer writes, shared with the test that checks it: generation n is a
// string that names n and is long enough that writing it is not instant, different in
// every generation so a half-written file can never pass for a whole one.
#pragma once

#include <cstdlib>
#include <string>

namespace CrashTest {

inline constexpr const char* kPrefsKey = "CrashContent";
inline constexpr const char* kSaveFile = "progress.txt";
inline constexpr const char* kSaveGeneration = "Generation";
inline constexpr const char* kSaveText = "Text";
inline constexpr const char* kSaveCheck = "Check";

inline std::string Content(long long n) {
    std::string s = "generation " + std::to_string(n) + ":";
    const char fill = static_cast<char>('a' + n % 26);
    s.append(6000 + static_cast<size_t>(n % 7) * 100, fill);
    return s;
}

// The generation a content names, or 0 for anything that is not exactly Content(n).
inline long long GenerationOf(const std::string& s) {
    constexpr const char* prefix = "generation ";
    if (s.rfind(prefix, 0) != 0) return 0;
    long long n = std::atoll(s.c_str() + 11);
    return n > 0 && s == Content(n) ? n : 0;
}

} // namespace CrashTest
