// A damaged save in the browser's storage is met as on the desktop: the same one line,
// the damaged bytes kept aside under the same name, the same fresh files, and the game
// starts. Each case begins with storage the game wrote itself.
import { webTest, check } from './lib/run.mjs';
import { nativeRecovery } from './lib/native.mjs';
import { damageSavedFile, listSavedFiles, waitForSaved } from './lib/storage.mjs';
import { decodePng, distinctColours } from './lib/png.mjs';

const CASES = [
  { file: 'prefs.json', bytes: '{"LastLevelIndex": 3,', why: 'cut short' },
  { file: 'prefs.json', bytes: '{"LastLevelIndex": 99}', why: 'a level the game does not have' },
  { file: 'saves.txt', bytes: '\u0000\u0001garbage', why: 'not JSON at all' },
];

// "[error] /home/x/.local/share/dravik/prefs.json: ..." -> "[error] prefs.json: ...":
// the folder differs between the desktop and the page, the words must not.
const withoutFolders = (line) => line.replace(/(?:\/[^\s/]+)+\/(?=[^\s/])/g, '');
const isReport = (text) => /\[(error|warning)\]/.test(text);

async function clearStorage(page, server) {
  await page.goto(server.blankUrl);
  await page.evaluate(`(async () => {
    for (const { name } of await indexedDB.databases())
      await new Promise((ok) => { const r = indexedDB.deleteDatabase(name); r.onsuccess = r.onerror = r.onblocked = ok; });
  })()`);
}

function byName(files) {
  const out = {};
  for (const [key, bytes] of Object.entries(files)) out[key.split('/').pop()] = Buffer.from(bytes);
  return out;
}

webTest('web damaged storage', async ({ args, server, page }) => {
  check(args.dravik, 'needs --dravik EXE, the desktop game to compare with');
  for (const c of CASES) {
    const what = `${c.file} ${c.why}`;
    const desktop = nativeRecovery(args.dravik, c.file, c.bytes);
    const desktopReports = desktop.lines.filter(isReport).map(withoutFolders);
    check(desktop.status === 0 && desktopReports.length === 1, `the desktop game itself: ${desktop.lines.join(' | ')}`);

    await clearStorage(page, server);
    await page.goto(server.url);
    await page.waitForLine(/dravik: first frame/, 20000);
    await waitForSaved(page, c.file, () => true, 15000);
    await page.goto(server.blankUrl);
    check(await damageSavedFile(page, c.file, Buffer.from(c.bytes)), `${what}: no stored ${c.file} to damage`);

    await page.goto(server.url);
    await page.waitForLine(/dravik: first frame/, 20000);
    await waitForSaved(page, `${c.file}.corrupt-1`, () => true, 15000);
    await page.sleep(500); // the game's first frames, and any late line
    const reports = page.lines.filter((l) => isReport(l.text)).map((l) => withoutFolders(l.text.trim()));
    check(JSON.stringify(reports) === JSON.stringify(desktopReports),
      `${what}: the page said ${JSON.stringify(reports)}, the desktop ${JSON.stringify(desktopReports)}`);
    check(page.errors().length === 0, `${what}: the page reported errors:\n${page.transcript()}`);

    // The same files with the same bytes (the analytics log aside): the damaged one
    // kept as it was, the fresh ones as the desktop writes them.
    const web = byName(await listSavedFiles(page));
    for (const [name, bytes] of Object.entries(desktop.files)) {
      if (name.startsWith('analytics')) continue;
      check(web[name] !== undefined, `${what}: the page's storage lacks ${name} (it holds ${Object.keys(web).join(', ')})`);
      check(web[name].equals(bytes), `${what}: ${name} holds ${JSON.stringify(web[name].toString())}, the desktop's ${JSON.stringify(bytes.toString())}`);
    }
    const shot = decodePng(await page.screenshot(`${args.shots}/web-recovered-${CASES.indexOf(c)}.png`));
    check(distinctColours(shot) > 50, `${what}: the game did not draw after the recovery`);
    console.log(`${what}: ${reports[0]}`);
  }
});
