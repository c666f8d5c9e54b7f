// The renderer normally owns the frame's overlay; these tests build it themselves.
#include "platform/render/Overlay2D.h"

namespace Dravik {
Overlay2D& FrameOverlay() {
    static Overlay2D overlay;
    return overlay;
}
} // namespace Dravik
