/*
 * Turns JSON values into a form that fits in plain text and back, and words them for logs and
 * error messages. ValueToDisk and ValueFromDisk rebuild a value recursively: containers are copied
 * element by element, bytes pass through the base64 pair, and other values are returned as they
 * are. ValueText uses the same disk form, so bytes nested in an array or object can be printed
 * too. The functions share no state, and malformed input is reported by exception.
 */
#include "platform/store/SaveValue.h"

#include <stdexcept>

namespace Dravik {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* kBytesKey = "$bytes";

int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string EncodeBase64(const Bytes& bytes) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes fill 24 bits from the top, and absent ones stay zero. A lone 0xFF
        // gives 0xFF0000, whose first two sextets are 63 and 48, so the text is "/w==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= uint32_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

Bytes DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        throw std::invalid_argument("base64 text has a length that is not a multiple of 4");
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int s[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            bool last = i + 4 == text.size();
            // Padding counts only in the last group, as its fourth character or as both third and
            // fourth. "QQ==" passes; in "QQ=A" the '=' falls through to Sextet, which returns -1,
            // and the text is rejected.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                s[k] = 0;
                ++pad;
                continue;
            }
            s[k] = Sextet(c);
            if (s[k] < 0 || pad)
                throw std::invalid_argument("base64 text has a bad character at " +
                                            std::to_string(i + k));
        }
        uint32_t n =
            uint32_t(s[0]) << 18 | uint32_t(s[1]) << 12 | uint32_t(s[2]) << 6 | uint32_t(s[3]);
        out.push_back(uint8_t(n >> 16));
        // Each '=' removes one byte from the group, so "QQ==" yields one byte and not three.
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
    }
    return out;
}

Json ValueToDisk(const Json& value) {
    if (value.is_binary()) {
        Bytes b(value.get_binary().begin(), value.get_binary().end());
        return Json{{kBytesKey, EncodeBase64(b)}};
    }
    if (value.is_array() || value.is_object()) {
        Json out = value.is_array() ? Json::array() : Json::object();
        for (auto& [k, v] : value.items()) {
            if (value.is_array())
                out.push_back(ValueToDisk(v));
            else
                out[k] = ValueToDisk(v);
        }
        return out;
    }
    return value;
}

Json ValueFromDisk(const Json& value) {
    // The marker must be the sole key. An object with further keys beside it is walked as an
    // ordinary object.
    if (value.is_object() && value.size() == 1 && value.contains(kBytesKey)) {
        const Json& text = value[kBytesKey];
        if (!text.is_string()) throw std::invalid_argument("\"$bytes\" must be base64 text");
        return Json::binary(DecodeBase64(text.get<std::string>()));
    }
    if (value.is_array() || value.is_object()) {
        Json out = value.is_array() ? Json::array() : Json::object();
        for (auto& [k, v] : value.items()) {
            if (value.is_array())
                out.push_back(ValueFromDisk(v));
            else
                out[k] = ValueFromDisk(v);
        }
        return out;
    }
    return value;
}

std::string ValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_binary()) return "<" + std::to_string(value.get_binary().size()) + " bytes>";
    return ValueToDisk(value).dump();
}

std::string ValueKind(const Json& value) {
    // Must come before the is_number test, which is true for integers as well.
    if (value.is_number_integer()) return "a whole number";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "true or false";
    if (value.is_binary()) return "bytes";
    return std::string("a JSON ") + value.type_name();
}

} // namespace Dravik

namespace Dravik {

std::string ValueShown(const Json& value) {
    if (value.is_number_integer()) return "the whole number " + value.dump();
    if (value.is_number()) return "the number " + value.dump();
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // The cut counts bytes and can split a multi-byte UTF-8 character. The replace handler in
        // the dump below then writes a replacement character where the default handler would
        // throw.
        if (text.size() > 40) text = text.substr(0, 40) + "...";
        return "the text " + Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (value.is_boolean() || value.is_null()) return value.dump();
    return ValueKind(value);
}

} // namespace Dravik
