// The autopilot plays a level in the page (?autoplay&level=N) and wins it, with the same
// summary line as the native headless run of that level: result, score and passes, and
// the frames and state hash too.
import { webTest, check, isSummary } from './lib/run.mjs';
import { nativeAutoplay, nativeLastLevel } from './lib/native.mjs';
import { compareSummaries } from './lib/summaries.mjs';

webTest('web autoplay', async ({ args, server, page }) => {
  check(args.dravik, 'needs --dravik EXE, the native game to compare with');
  const which = args.rest[0] ?? '0';
  const level = which === 'last' ? nativeLastLevel(args.dravik) : Number(which);
  check(Number.isInteger(level) && level >= 0, `level "${which}": expected a number or "last"`);
  const native = nativeAutoplay(args.dravik, level);

  await page.goto(`${server.url}?autoplay&level=${level}`);
  // A picture of the play itself, about half way through, for a look.
  await page.waitForLine(/dravik: first frame/, 60000);
  await page.sleep(500 * JSON.parse(native).game_time);
  await page.screenshot(`${args.shots}/web-autoplay-level-${level}.png`);
  const line = await page.waitForLine(isSummary, Math.max(1, args.timeout - 20) * 1000, { what: "with the summary" });
  const web = JSON.parse(line.text);
  console.log(`native: ${native}\npage:   ${line.text}`);
  check(page.errors().length === 0, `the page reported errors:\n${page.transcript()}`);
  check(web.result === 'won', `the autopilot did not win level ${level} in the page: ${line.text}`);
  compareSummaries(line.text.trim(), native);
});
