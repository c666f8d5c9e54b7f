// Registers the save store and localization component types that scene files may name.
#pragma once

namespace Dravik::Source {
void RegisterSaveAndLocalizationComponents();
} // namespace Dravik::Source
