#include "platform/store/BrowserPersist.h"

#include <emscripten.h>

namespace Dravik::Store {

// The copy is asynchronous. The memory file system already holds the new file, so the
// game reads its own writes at once; the storage lags by the copy, and a tab closed
// within it keeps the previous copy, whole: IndexedDB writes one transaction.
EM_JS(void, dravik_persist_saves, (), {
    if (Module.dravikSavesBusy) { Module.dravikSavesAgain = true; return; }
    Module.dravikSavesBusy = true;
    var copy = function() {
        FS.syncfs(false, function(err) {
            if (err) console.error('dravik: cannot keep the saves in the browser storage: ' + err);
            if (Module.dravikSavesAgain) { Module.dravikSavesAgain = false; copy(); return; }
            Module.dravikSavesBusy = false;
        });
    };
    copy();
});

void PersistToBrowser() { dravik_persist_saves(); }

} // namespace Dravik::Store
