// What every browser test shares: its command line, a server of the built page, a
// browser, a hard time limit, and one exit code (0 passed, 1 failed, 77 skipped).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, chromiumMissing } from './chromium.mjs';
import { serve } from './server.mjs';

export const SKIP = 77;

// --web-dir DIR (the built page), --dravik EXE (the native game, for comparisons),
// --shots DIR (where screenshots are kept), --timeout SECONDS, then the test's own words.
export function parseArgs(argv = process.argv.slice(2)) {
  const args = { webDir: 'build/web', dravik: null, shots: null, timeout: 180, rest: [] };
  for (let i = 0; i < argv.length; ++i) {
    const flag = argv[i];
    const value = () => {
      if (i + 1 >= argv.length || argv[i + 1] === '') throw new Error(`${flag} needs a value`);
      return argv[++i];
    };
    if (flag === '--web-dir') args.webDir = value();
    else if (flag === '--dravik') args.dravik = value();
    else if (flag === '--shots') args.shots = value();
    else if (flag === '--timeout') args.timeout = Number(value());
    else args.rest.push(flag);
  }
  if (!(args.timeout > 0)) throw new Error('--timeout needs a number of seconds above 0');
  args.shots ??= path.join(os.tmpdir(), 'dravik-web-shots');
  fs.mkdirSync(args.shots, { recursive: true });
  return args;
}

export class CheckFailed extends Error {}

export function check(condition, message) {
  if (!condition) throw new CheckFailed(message);
}

// Runs `body({ args, server, browser, page })` once, then cleans up, whatever happened.
export async function webTest(name, body) {
  let args;
  try {
    args = parseArgs();
  } catch (e) {
    console.error(`${name}: ${e.message}`);
    process.exit(2);
  }
  const missing = chromiumMissing();
  if (missing) {
    console.log(`${name}: skipped: ${missing}`);
    process.exit(SKIP);
  }
  if (!fs.existsSync(path.join(args.webDir, 'index.html'))) {
    console.log(`${name}: skipped: no web build at ${args.webDir}/index.html (./web builds it)`);
    process.exit(SKIP);
  }
  // A hang (a page that never answers, a browser that never starts) fails in bounded time.
  const limit = setTimeout(() => {
    console.error(`${name}: FAILED: still running after ${args.timeout} s`);
    process.exit(1); // the exit hook kills the browser
  }, args.timeout * 1000);
  let server, browser, status = 0;
  try {
    server = await serve(args.webDir);
    browser = await Browser.launch();
    const page = await browser.newPage();
    await body({ args, server, browser, page });
    console.log(`${name}: passed`);
  } catch (e) {
    console.error(`${name}: FAILED: ${e instanceof CheckFailed || !e.stack ? e.message : e.stack.split("\n").slice(0, 3).join("\n")}`);
    status = 1;
  } finally {
    clearTimeout(limit);
    browser?.killNow();
    await server?.close();
  }
  process.exit(status);
}

// The page's summary line: the same one-line JSON object the native game prints.
export function isSummary(line) {
  return /^\{"frames":\d+,.*"result":"[a-z]+".*\}$/.test(line.text.trim());
}
