#include "platform/store/BinarySerializer.h"

#include <string>

namespace Dravik {

Bytes BinarySerializer::ToBytes(const nlohmann::json& value) {
    return nlohmann::json::to_msgpack(value);
}

nlohmann::json BinarySerializer::FromBytes(const Bytes& bytes) {
    if (bytes.empty()) throw SerializeError("binary data is empty; expected a MessagePack value");
    try {
        return nlohmann::json::from_msgpack(bytes, true, true);
    } catch (const nlohmann::json::exception& e) {
        throw SerializeError("binary data (" + std::to_string(bytes.size()) +
                             " bytes) is not a valid MessagePack value: " + e.what());
    }
}

} // namespace Dravik
