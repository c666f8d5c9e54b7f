/*
 * Builds the pieces of a log line: the local time stamp and the source names of components, scene
 * objects and transforms, where a null pointer gives empty text.
 */
#include "services/ProcessorDebug.h"

#include <ctime>

namespace Dravik::Source::detail {

std::string LocalDateTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 19 characters plus the terminator, so it fits.
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, n);
}

std::string SourceOf(const Component* c) {
    if (!c) return {};
    return c->Object().Name() + " (" + c->TypeName() + ")";
}

std::string SourceOf(const SceneObject* o) { return o ? o->Name() : std::string(); }

std::string SourceOf(const Transform* t) { return t ? t->Object().Name() + " (Transform)" : std::string(); }

} // namespace Dravik::Source::detail
