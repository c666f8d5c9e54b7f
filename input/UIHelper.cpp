#include "input/UIHelper.h"

#include "platform/core/Input.h"
#include "platform/ui/RectTransform.h"

namespace Dravik::Source {

Vec2 UIHelper::GetScreenSpaceOverlayMousePosition(Canvas& canvasHolder) {
    const RectTransform& layer = canvasHolder.Rect();
    Vec2 local;
    // A layer scaled to nothing has no inside: keep the pointer where it is.
    if (!layer.ScreenPointToLocalPoint(Input::Position(), local)) return Input::Position();
    return layer.LocalToScreenPoint(local);
}

} // namespace Dravik::Source
