// In a browser the save folder lives in memory over the page's persistent storage
// (IndexedDB): BrowserSaves.js mounts it and loads it before the game starts, and every
// finished crash-safe write (temporary file, rename) copies the folder back. Only the
// web build has this; a desktop's rename is already on disk.
#pragma once

namespace Dravik::Store {

// Where the page's saves live; BrowserSaves.js mounts the storage at the same path.
inline constexpr const char* kBrowserSaveFolder = "/saves";

// Starts copying the save folder to the browser's storage. Copies overlap nothing: a
// write made while one copy runs is taken by one more copy after it.
void PersistToBrowser();

} // namespace Dravik::Store
