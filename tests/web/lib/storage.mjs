// The page's saves as the browser keeps them: the game's save folder lives in IndexedDB
// (one database per mounted folder, a FILE_DATA store keyed by the file's full path,
// each file a record whose `contents` holds its bytes). These run inside the page.

const FIND = `
  async function saveStores() {
    const found = [];
    for (const { name } of await indexedDB.databases()) {
      const db = await new Promise((ok, fail) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => fail(r.error);
      });
      if (db.objectStoreNames.contains('FILE_DATA')) found.push(db); else db.close();
    }
    return found;
  }
  function ask(request) {
    return new Promise((ok, fail) => { request.onsuccess = () => ok(request.result); request.onerror = () => fail(request.error); });
  }
  function bytesOf(record) {
    const c = record && record.contents;
    return c ? Array.from(c instanceof Uint8Array ? c : new Uint8Array(c)) : null;
  }
`;

// Every stored file: { "<full path>": [bytes] } (folders left out).
export function listSavedFiles(page) {
  return page.evaluate(`(async () => {
    ${FIND}
    const files = {};
    for (const db of await saveStores()) {
      const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const keys = await ask(store.getAllKeys());
      for (const key of keys) {
        const bytes = bytesOf(await ask(store.get(key)));
        if (bytes) files[key] = bytes;
      }
      db.close();
    }
    return files;
  })()`);
}

// Writes `bytes` over the stored file whose path ends in "/<name>", as damage on the
// phone's storage would; the record keeps its kind, only its bytes and time change.
export function damageSavedFile(page, name, bytes) {
  return page.evaluate(`(async () => {
    ${FIND}
    const wanted = ${JSON.stringify('/' + name)};
    for (const db of await saveStores()) {
      const tx = db.transaction('FILE_DATA', 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      for (const key of await ask(store.getAllKeys())) {
        if (!String(key).endsWith(wanted)) continue;
        const record = await ask(store.get(key));
        record.contents = new Uint8Array(${JSON.stringify(Array.from(bytes))});
        record.timestamp = new Date();
        await ask(store.put(record, key));
        await new Promise((ok, fail) => { tx.oncomplete = ok; tx.onerror = () => fail(tx.error); });
        db.close();
        return key;
      }
      db.close();
    }
    return null;
  })()`);
}

// The stored file named `name` (in whatever folder the page keeps its saves), as text.
export async function savedText(page, name) {
  const files = await listSavedFiles(page);
  const key = Object.keys(files).find((k) => k.endsWith('/' + name));
  return key ? Buffer.from(files[key]).toString('utf8') : null;
}

// Waits until `ok(text of name)` holds, polling the storage, up to `ms`.
export async function waitForSaved(page, name, ok, ms) {
  const end = Date.now() + ms;
  let text = null;
  while (Date.now() < end) {
    text = await savedText(page, name);
    if (text !== null && ok(text)) return text;
    await page.sleep(200);
  }
  throw new Error(`the browser's storage never held the expected ${name} within ${ms} ms; last: ${text}`);
}
