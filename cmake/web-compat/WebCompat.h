// Included first in every file of the web build: the C++20 library pieces the game uses
// that the web toolchain's standard library does not have yet.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

// std::to_chars of a float, the shortest text that reads back as the same float, and
// std::from_chars of a float or double (the game writes floats into messages and level
// files this way, and reads them back).
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    char buf[48];
    int n = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc()};
}

namespace web_compat {
// As the standard's: no leading space or '+', the value untouched on failure.
template <class T, T (*Parse)(const char*, char**)>
from_chars_result FromChars(const char* first, const char* last, T& value) {
    if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
        return {first, errc::invalid_argument};
    char buf[128];
    const size_t n = static_cast<size_t>(last - first) < sizeof buf - 1 ? static_cast<size_t>(last - first) : sizeof buf - 1;
    std::memcpy(buf, first, n);
    buf[n] = 0;
    char* end = nullptr;
    errno = 0;
    const T parsed = Parse(buf, &end);
    if (end == buf) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - buf), errc::result_out_of_range};
    value = parsed;
    return {first + (end - buf), errc()};
}
} // namespace web_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return web_compat::FromChars<double, std::strtod>(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return web_compat::FromChars<float, std::strtof>(first, last, value);
}
} // namespace std
#endif
