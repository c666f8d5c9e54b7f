// The native game beside the page: the same level played headless by the autopilot, and
// the desktop's own words for a damaged save, to hold the page's against.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function run(dravik, args, saveDir) {
  const r = spawnSync(dravik, [...args, '--save-dir', saveDir], {
    encoding: 'utf8', timeout: 120000, env: { ...process.env, SDL_AUDIODRIVER: 'dummy' },
  });
  if (r.error) throw new Error(`${dravik} ${args.join(' ')}: ${r.error.message}`);
  return r;
}

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'dravik-native-'));
}

// The summary line of `dravik --headless --autoplay --level N`, as printed.
export function nativeAutoplay(dravik, level) {
  const dir = scratch();
  try {
    const r = run(dravik, ['--headless', '--autoplay', '--level', String(level)], dir);
    const last = r.stdout.trim().split('\n').pop();
    if (r.status !== 0 || !last?.startsWith('{')) throw new Error(`native --autoplay --level ${level} exited ${r.status}: ${r.stderr}`);
    return last;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The last level, from the game's own answer to a level it does not have.
export function nativeLastLevel(dravik) {
  const dir = scratch();
  try {
    const r = run(dravik, ['--headless', '--level', '99999'], dir);
    const m = r.stderr.match(/expected 0 to (\d+)/);
    if (!m) throw new Error(`cannot tell the last level from: ${r.stderr}`);
    return Number(m[1]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// What the desktop game says and leaves behind when `file` in its save folder holds
// `bytes`: its lines on standard error with the folder taken out, and the files after.
export function nativeRecovery(dravik, file, bytes) {
  const dir = scratch();
  try {
    fs.writeFileSync(path.join(dir, file), bytes);
    const r = run(dravik, ['--headless', '--frames', '10'], dir);
    const lines = r.stderr.split('\n').filter((l) => l.trim()).map((l) => l.split(dir + path.sep).join(''));
    const files = Object.fromEntries(fs.readdirSync(dir).sort().map((f) => [f, fs.readFileSync(path.join(dir, f))]));
    return { status: r.status, lines, files };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
