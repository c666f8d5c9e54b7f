// The level to play survives a reload: a page opened on a level (?level=3, stored as
// the level to play the way Continue after a win stores the next one) is reloaded with
// no level in its address, and the autopilot then plays level 3, the same run as native.
import { webTest, check, isSummary } from './lib/run.mjs';
import { nativeAutoplay } from './lib/native.mjs';
import { compareSummaries } from './lib/summaries.mjs';
import { waitForSaved } from './lib/storage.mjs';

const LEVEL = 3;

function storedLevel(text) {
  try { return JSON.parse(text).LastLevelIndex; } catch { return undefined; }
}

webTest('web reload', async ({ args, server, page }) => {
  check(args.dravik, 'needs --dravik EXE, the native game to compare with');
  await page.goto(`${server.url}?level=${LEVEL}`);
  await page.waitForLine(/dravik: first frame/, 60000);
  // The browser's storage holds it before the reload: the copy there is asynchronous.
  await waitForSaved(page, 'prefs.json', (t) => storedLevel(t) === LEVEL, 20000);

  // The same tab reloaded, its address without a level: the stored one is played.
  await page.evaluate(`history.replaceState(null, '', location.pathname + '?autoplay')`);
  await page.reload();
  await page.waitForLine(/dravik: first frame/, 60000);
  await page.screenshot(`${args.shots}/web-reload.png`);
  const line = (await page.waitForLine(isSummary, 120000, { what: 'with the summary' })).text.trim();
  console.log(`after the reload: ${line}`);
  check(JSON.parse(line).level === LEVEL, `the reloaded page played level ${JSON.parse(line).level}, not the stored ${LEVEL}`);
  check(page.errors().length === 0, `the page reported errors:\n${page.transcript()}`);
  compareSummaries(line, nativeAutoplay(args.dravik, LEVEL));
});
