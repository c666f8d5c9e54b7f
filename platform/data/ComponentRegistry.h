// The component registry: every component type that a scene or level file may name
// registers here once, with its name, a factory and its field description. Each game
// and engine folder offers one Register...Components() function that main() and the
// tests call; nothing registers itself behind the linker's back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/Reflect.h"

namespace Dravik {

struct ComponentType {
    std::string name;
    std::function<Component&(SceneObject&)> add;      // adds a default-constructed one
    const std::vector<FieldInfo>* fields = nullptr;
    const std::vector<SceneNeed>* needs = nullptr;    // never null once registered
};

class ComponentRegistry {
public:
    static ComponentRegistry& Instance();

    template <class T>
    void Register() {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        ComponentType type;
        type.name = T::kTypeName;
        type.add = [](SceneObject& o) -> Component& { return o.AddComponent<T>(); };
        if constexpr (Described<T>) {
            type.fields = &FieldsOf<T>();
            type.needs = &NeedsOf<T>();
        } else {
            type.fields = &Empty();
            type.needs = &NoNeeds();
        }
        types_[type.name] = std::move(type);
    }
    const ComponentType* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    static const std::vector<FieldInfo>& Empty();
    static const std::vector<SceneNeed>& NoNeeds();
    std::map<std::string, ComponentType, std::less<>> types_;
};

} // namespace Dravik
