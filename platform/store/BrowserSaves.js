// Runs before the game in the web build: mounts the browser's persistent storage at the
// save folder (kBrowserSaveFolder in BrowserPersist.h) and holds the start of the game
// until the saves of the last visit are loaded from it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var folder = '/saves';
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('dravik-saves');
  FS.syncfs(true, function(err) {
    // Storage the browser refuses (a private window, a full disk) leaves an empty
    // folder: the game starts as on a first visit and says so.
    if (err) console.error('dravik: the browser storage cannot be read; starting without saves: ' + err);
    removeRunDependency('dravik-saves');
  });
});
