// A serialisable identifier for a component: taken from its template, or generated at
// random once and kept. Editor tooling flags a record with no source chosen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/Reflect.h"

namespace Dravik::Source {

// A 128-bit identifier, in the order its 32 hex digits are written.
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
    // 32 lower-case hex digits.
    std::string ToString() const;
    // 32 hex digits, or dashed 8-4-4-4-12, optionally in {} or (). Throws
    // std::invalid_argument naming the text otherwise.
    static Guid Parse(std::string_view text);
};

class ComponentGUID {
public:
    enum class IdSourceType { None = 0, Template = 1, Random = 2 };

    std::string id;         // the effective identifier
    IdSourceType sourceType = IdSourceType::None;
    std::string templateId; // supplied by the object's template
    std::string randomId;   // generated once, then kept

    // Random: makes randomId if it is empty, then id = randomId. Template: id =
    // templateId. None: nothing changes.
    void UpdateGUID();
    // Forgets randomId and updates (a Random record gets a fresh identifier).
    void RenerateGUID();
    // id as a 128-bit value; throws std::invalid_argument when id is not GUID text.
    Guid GetGuid() const;
    bool ErrorVisible() const { return sourceType == IdSourceType::None; }

    // Random identifiers come from a generator seeded from std::random_device, so they
    // differ between runs; a replay or a test that needs the same ones seeds it here.
    static void SeedGenerator(uint64_t seed);
    static std::string NewRandomId();

    static void Describe(Fields<ComponentGUID>& f) {
        f.Add("id", &ComponentGUID::id)
            .Add("sourceType", &ComponentGUID::sourceType)
            .Add("templateId", &ComponentGUID::templateId)
            .Add("randomId", &ComponentGUID::randomId);
    }
};

// Marks a class as needing components of the listed types; nothing reads it yet.
// A class carries it as a member alias: using RequireECSComponent = RequireECSComponentAttribute<A, B>;
template <class... T>
struct TypeList {
    static constexpr size_t size = sizeof...(T);
};
template <class... Filter>
struct RequireECSComponentAttribute {
    using filter = TypeList<Filter...>;
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::ComponentGUID::IdSourceType, {"None", Dravik::Source::ComponentGUID::IdSourceType::None},
            {"Template", Dravik::Source::ComponentGUID::IdSourceType::Template},
            {"Random", Dravik::Source::ComponentGUID::IdSourceType::Random})
