// The binary object serializer: any JSON value (maps, lists, numbers, text, raw bytes)
// to MessagePack bytes and back. Used to move a whole save file as one blob. Bad bytes
// throw SerializeError with one line saying where decoding stopped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace Dravik {

using Bytes = std::vector<uint8_t>;

class SerializeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BinarySerializer {
public:
    // Deeper bytes are refused: a save file never nests like that (see ObjectFile.h).
    static constexpr int kMaxNesting = 32;
    static Bytes ToBytes(const nlohmann::json& value);
    // Throws SerializeError when `bytes` are not one complete MessagePack value.
    static nlohmann::json FromBytes(const Bytes& bytes);
};

} // namespace Dravik
