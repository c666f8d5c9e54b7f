/*
 * Converts 128-bit identifiers between bytes and hex text, and keeps a component's id in step with
 * its chosen source. UpdateGUID copies either the template's text or a random text, drawn on
 * demand by NewRandomId, into id, and GetGuid parses that text back when the bytes are needed.
 * Random values come from one shared generator that SeedGenerator can reset.
 */
#include "services/ComponentGUID.h"

#include <random>
#include <stdexcept>

namespace Dravik::Source {
namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 generator([] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }());
    return generator;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void NotAGuid(std::string_view text) {
    throw std::invalid_argument("\"" + std::string(text) +
                                "\" is not a GUID: expected 32 hex digits, or 8-4-4-4-12 with dashes");
}

} // namespace

std::string Guid::ToString() const {
    static const char* digits = "0123456789abcdef";
    std::string out(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

Guid Guid::Parse(std::string_view text) {
    std::string_view body = text;
    if (body.size() == 38 && ((body.front() == '{' && body.back() == '}') || (body.front() == '(' && body.back() == ')')))
        body = body.substr(1, 36);
    std::string hex;
    if (body.size() == 36) {
        for (size_t i = 0; i < body.size(); ++i) {
            // The test below acts as an exclusive or: a dash missing from its place and a dash
            // elsewhere both fail, so hex ends with exactly 36 - 4 = 32 characters.
            bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
            if (dashPlace != (body[i] == '-')) NotAGuid(text);
            if (!dashPlace) hex += body[i];
        }
    } else if (body.size() == 32 && body.size() == text.size()) {
        hex = body;
    } else {
        NotAGuid(text);
    }
    Guid g;
    for (size_t i = 0; i < 16; ++i) {
        // Non-hex characters pass the length checks and are caught only here; "af" gives 10 * 16 +
        // 15 = 175.
        int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) NotAGuid(text);
        g.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return g;
}

void ComponentGUID::SeedGenerator(uint64_t seed) { Generator().seed(seed); }

std::string ComponentGUID::NewRandomId() {
    Guid g;
    uint64_t a = Generator()(), b = Generator()();
    for (size_t i = 0; i < 8; ++i) {
        // Most significant byte first: i = 0 shifts by 56, i = 7 by 0, so the same seed prints the
        // same text whatever the machine's byte order.
        g.bytes[i] = static_cast<uint8_t>(a >> (56 - 8 * i));
        g.bytes[8 + i] = static_cast<uint8_t>(b >> (56 - 8 * i));
    }
    // Version 4, variant 1, like any random GUID.
    g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0f) | 0x40);
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3f) | 0x80);
    return g.ToString();
}

void ComponentGUID::UpdateGUID() {
    switch (sourceType) {
    case IdSourceType::Random:
        // An existing randomId wins, so repeated updates keep the same identifier.
        if (randomId.empty()) randomId = NewRandomId();
        id = randomId;
        break;
    case IdSourceType::Template: id = templateId; break;
    case IdSourceType::None: break;
    }
}

void ComponentGUID::RenerateGUID() {
    // Emptying randomId is what makes UpdateGUID draw again. With None, id keeps its old text and
    // only randomId is lost.
    randomId.clear();
    UpdateGUID();
}

Guid ComponentGUID::GetGuid() const { return Guid::Parse(id); }

} // namespace Dravik::Source
