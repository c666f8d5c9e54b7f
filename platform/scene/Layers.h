// Physics layer names and numbers (0..31). The names come from data/physics.json; the
// physics folder also reads the collision matrix from there. Layer 0 is "Default".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Dravik {

class LayerTable {
public:
    static constexpr int kCount = 32;
    LayerTable() { names_[0] = "Default"; }
    // -1 when no layer has this name.
    int NameToLayer(std::string_view name) const {
        for (int i = 0; i < kCount; ++i)
            if (!names_[static_cast<size_t>(i)].empty() && names_[static_cast<size_t>(i)] == name) return i;
        return -1;
    }
    const std::string& LayerToName(int layer) const { return names_.at(static_cast<size_t>(layer)); }
    void SetName(int layer, std::string name) { names_.at(static_cast<size_t>(layer)) = std::move(name); }

private:
    std::array<std::string, kCount> names_;
};

} // namespace Dravik
