/*
 * Finds component types by name in one program-wide table and supplies the shared empty lists that
 * undescribed types point at.
 */
#include "platform/data/ComponentRegistry.h"

namespace Dravik {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

// The pointer survives later registrations, because std::map never moves its nodes.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, type] : types_) out.push_back(name);
    return out;
}

const std::vector<FieldInfo>& ComponentRegistry::Empty() {
    static const std::vector<FieldInfo> none;
    return none;
}

const std::vector<SceneNeed>& ComponentRegistry::NoNeeds() {
    static const std::vector<SceneNeed> none;
    return none;
}

} // namespace Dravik
