// The kinds of value the stores keep, and how they look on disk. In memory a value is a
// JSON value (raw bytes as a JSON binary value); on disk bytes become
// {"$bytes": "<base64>"} so the file stays plain JSON text.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/store/BinarySerializer.h"

namespace Dravik {

using Json = nlohmann::json;

std::string EncodeBase64(const Bytes& bytes);
// Throws std::invalid_argument on a character outside the alphabet or a bad length.
Bytes DecodeBase64(std::string_view text);

// Memory form -> disk form, and back (throws std::invalid_argument on a bad bytes entry).
Json ValueToDisk(const Json& value);
Json ValueFromDisk(const Json& value);

// A short text form for logs: text as it is, bytes as "<N bytes>", the rest as JSON.
std::string ValueText(const Json& value);
// What kind of value this is, for error messages ("a whole number", "text", ...).
std::string ValueKind(const Json& value);
// The kind with the value itself where it is short, for error messages: "the whole
// number 1099511627776", "the text \"1\"", "null", "a JSON array".
std::string ValueShown(const Json& value);

// Typed access. Supported T: int, int64_t, float, double, bool, std::string, Bytes, Json.
template <class T> Json ToValue(const T& v) {
    if constexpr (std::is_same_v<T, Bytes>)
        return Json::binary(v);
    else
        return Json(v);
}

template <class T> bool FromValue(const Json& j, T& out, std::string& expected) {
    if constexpr (std::is_same_v<T, Json>) {
        out = j;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        expected = "true or false";
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        expected = "a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max());
        if (!j.is_number_integer()) return false;
        if (j.is_number_unsigned()) {
            auto u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
            return true;
        }
        auto s = j.get<int64_t>();
        if (s < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            s > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(s);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        expected = "a number";
        if (!j.is_number()) return false;
        out = j.get<T>();
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        expected = "text";
        if (!j.is_string()) return false;
        out = j.get<std::string>();
        return true;
    } else if constexpr (std::is_same_v<T, Bytes>) {
        expected = "bytes";
        if (!j.is_binary()) return false;
        out = Bytes(j.get_binary().begin(), j.get_binary().end());
        return true;
    } else {
        static_assert(sizeof(T) == 0, "this kind of value cannot be stored");
    }
}

} // namespace Dravik
