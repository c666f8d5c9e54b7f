// The web build's figures, one `name value unit` line each, measured in headless
// Chromium as a player's first visit meets the page (the browser's cache off):
//   web_download_mb_gzipped   every file the page loaded, gzipped as a web server would
//                             (level 6), in millions of bytes
//   web_first_frame_seconds   navigation start to the page's "dravik: first frame", the
//                             mean over DRAVIK_WEB_LOADS (5) fresh loads
//   web_autoplay_fps          animation frames per second over an autopilot run of the
//                             last level (--level N, or asked of --dravik EXE), first
//                             frame to summary line
//   web_frame_work_ms         the mean time the game's frame callback takes in the page
//                             over the same run: its logic, physics and GL calls
// Usage: node --experimental-websocket figures.mjs [--web-dir build/web] [--dravik EXE | --level N]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { Browser, chromiumMissing } from '../../tests/web/lib/chromium.mjs';
import { serve } from '../../tests/web/lib/server.mjs';
import { nativeLastLevel } from '../../tests/web/lib/native.mjs';

const LOADS = Number(process.env.DRAVIK_WEB_LOADS ?? 5);

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}
const webDir = option('--web-dir', 'build/web');

const missing = chromiumMissing();
if (missing || !fs.existsSync(path.join(webDir, 'index.html'))) {
  console.error(`web figures skipped: ${missing ?? `no web build at ${webDir}/index.html (./web builds it)`}`);
  process.exit(0);
}

const limit = setTimeout(() => {
  console.error('web figures: still running after 400 s');
  process.exit(1);
}, 400000);

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const quantile = (xs, q) => sorted(xs)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

let server, browser, status = 0;
try {
  server = await serve(webDir);
  browser = await Browser.launch();
  const page = await browser.newPage();
  await page.send('Network.enable');
  await page.send('Network.setCacheDisabled', { cacheDisabled: true });

  // Fresh loads: each one fetches, compiles and starts everything again.
  const firstFrames = [];
  for (let i = 0; i < LOADS; ++i) {
    server.served.length = 0;
    await page.goto(server.url);
    await page.waitForLine(/dravik: first frame/, 60000);
    const { firstFrameMs } = await page.probe();
    firstFrames.push(firstFrameMs / 1000);
    await page.sleep(1000); // anything the page loads after its first frame counts too
  }
  let gz = 0;
  for (const rel of new Set(server.served)) gz += zlib.gzipSync(fs.readFileSync(path.join(webDir, rel)), { level: 6 }).length;
  console.error(`web: loaded ${[...new Set(server.served)].join(' ')}; first frames ${firstFrames.map((s) => s.toFixed(3)).join(' ')} s`);

  // An autopilot run of the level the game ends with, in real time.
  const dravik = option('--dravik', null);
  const level = option('--level', null) ?? (dravik ? nativeLastLevel(dravik) : 0);
  await page.goto(`${server.url}?autoplay&level=${level}`);
  await page.waitForLine(/dravik: first frame/, 60000);
  const startIndex = await page.evaluate('window.__dravikProbe.frames.length');
  const summary = await page.waitForLine((l) => /^\{"frames":\d+/.test(l.text.trim()), 300000, { what: 'with the summary' });
  const frames = await page.evaluate(`window.__dravikProbe.frames.slice(${startIndex})`);
  if (frames.length < 60) throw new Error(`only ${frames.length} animation frames counted; does the page draw on requestAnimationFrame?`);
  const seconds = (frames[frames.length - 1].ts - frames[0].ts) / 1000;
  const work = frames.map((f) => f.work);
  // A slow display plays several game frames per picture: the split shows both costs.
  const gameFrames = JSON.parse(summary.text).frames;
  const total = work.reduce((a, b) => a + b, 0);
  console.error(`web: autoplay ${summary.text}; ${frames.length} pictures in ${seconds.toFixed(2)} s ` +
    `(${(gameFrames / frames.length).toFixed(2)} game frames each); work per picture p50 ${quantile(work, 0.5).toFixed(3)} ` +
    `p95 ${quantile(work, 0.95).toFixed(3)} max ${Math.max(...work).toFixed(3)} ms; per game frame ${(total / gameFrames).toFixed(3)} ms`);

  console.log(`web_download_mb_gzipped ${(gz / 1e6).toFixed(3)} MB`);
  console.log(`web_first_frame_seconds ${mean(firstFrames).toFixed(3)} s`);
  console.log(`web_autoplay_fps ${((frames.length - 1) / seconds).toFixed(1)} fps`);
  console.log(`web_frame_work_ms ${mean(work).toFixed(3)} ms`);
} catch (e) {
  console.error(`web figures failed: ${e.stack}`);
  status = 1;
} finally {
  clearTimeout(limit);
  browser?.killNow();
  await server?.close();
}
process.exit(status);
