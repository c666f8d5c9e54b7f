/*
 * Adds the ui component types to the one shared ComponentRegistry instance, one call per type.
 * Nothing here discovers types by itself, so a new component needs its own include and Register
 * line before a scene file can use it.
 */
#include "ui/Register.h"

#include "ui/MonoPanel.h"
#include "ui/LayoutHelpers.h"
#include "ui/MonoPanelProgress.h"
#include "ui/MonoSoundSwitch.h"
#include "ui/MonoTutorial.h"
#include "ui/Screens.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterUiComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<MonoPanel>();
    registry.Register<MonoPanelStartMenu>();
    registry.Register<MonoPanelWin>();
    registry.Register<MonoPanelFailed>();
    registry.Register<MonoLoadingScreen>();
    registry.Register<MonoPanelProgress>();
    registry.Register<MonoTutorial>();
    registry.Register<MonoSoundSwitch>();
    registry.Register<MonoPanelTutorial>();
    registry.Register<RotationFitter>();
    registry.Register<MonoSimpleGrid>();
}

} // namespace Dravik::Source
