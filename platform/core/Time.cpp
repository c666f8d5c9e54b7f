#include "platform/core/Time.h"

namespace Dravik {
EngineTime& Time() {
    static EngineTime t;
    return t;
}
} // namespace Dravik
