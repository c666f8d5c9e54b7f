// Headless Chromium driven through its DevTools protocol over node's built-in WebSocket.
// One browser per run, with its own throw-away profile, killed with its whole process
// group on every way out (normal end, a failed check, a signal, the hard time limit).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Page } from './page.mjs';

const live = new Set(); // browsers still running, for the exit hooks

function killAll() {
  for (const b of live) b.killNow();
}
process.on('exit', killAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    killAll();
    process.exit(128 + (os.constants.signals[signal] ?? 1));
  });
}

// The browser, or null with the reason when this machine cannot run one.
export function chromiumMissing() {
  if (typeof WebSocket === 'undefined') return 'node lacks WebSocket (run it with --experimental-websocket, node 20+)';
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  if (found.status !== 0) return 'chromium is not installed (apt-get install chromium)';
  return null;
}

// The flags that give a WebGL 2 context without a GPU and a page that runs in real
// time: virtual time would run only a few animation frames.
const FLAGS = [
  '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--remote-debugging-port=0', '--no-first-run', '--no-default-browser-check',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows', '--mute-audio',
];

export class Browser {
  static async launch({ extraFlags = [], startMs = 30000 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dravik-chromium-'));
    const proc = spawn('chromium', [...FLAGS, ...extraFlags, `--user-data-dir=${profile}`, 'about:blank'], {
      detached: true, // its own process group: the renderer and GPU processes go with it
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const browser = new Browser(proc, profile);
    live.add(browser);
    try {
      const wsUrl = await browser.#devtoolsAddress(startMs);
      browser.cdp = await Cdp.connect(wsUrl);
    } catch (e) {
      browser.killNow();
      throw e;
    }
    return browser;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.stderrTail = '';
    proc.stderr.on('data', (d) => {
      this.stderrTail = (this.stderrTail + d.toString()).slice(-4000);
    });
  }

  #devtoolsAddress(ms) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`chromium did not open its DevTools port in ${ms} ms:\n${this.stderrTail}`)), ms);
      const onData = () => {
        const m = this.stderrTail.match(/DevTools listening on (ws:\/\/\S+)/);
        if (m) {
          clearTimeout(timer);
          this.proc.stderr.off('data', onData);
          resolve(m[1]);
        }
      };
      this.proc.stderr.on('data', onData);
      this.proc.once('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`chromium exited (${code}) before it opened its DevTools port:\n${this.stderrTail}`));
      });
    });
  }

  // A fresh tab, attached as its own protocol session.
  async newPage() {
    const { targetId } = await this.cdp.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.cdp.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this.cdp, sessionId, targetId);
    await page.init();
    return page;
  }

  killNow() {
    if (!live.has(this)) return;
    live.delete(this);
    try { this.cdp?.close(); } catch { /* already gone */ }
    try { process.kill(-this.proc.pid, 'SIGKILL'); } catch { /* already gone */ }
    // The profile goes once nothing writes into it any more.
    for (let i = 0; i < 20; ++i) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        break;
      } catch { spawnSync('sleep', ['0.05']); }
    }
  }

  async close() { this.killNow(); }
}

// The protocol itself: numbered commands, each answered once, and events; flat sessions
// carry a sessionId on both.
export class Cdp {
  static connect(url) {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url);
      ws.onopen = () => resolve(new Cdp(ws));
      ws.onerror = (e) => reject(new Error(`cannot reach chromium's DevTools at ${url}: ${e.message ?? e}`));
    });
  }

  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.handlers = new Map(); // "sessionId method" -> [fn]
    ws.onmessage = (event) => this.#receive(JSON.parse(event.data));
    ws.onclose = () => {
      for (const { reject, method } of this.pending.values()) reject(new Error(`chromium closed during ${method}`));
      this.pending.clear();
    };
  }

  #receive(msg) {
    if (msg.id !== undefined) {
      const waiting = this.pending.get(msg.id);
      if (!waiting) return;
      this.pending.delete(msg.id);
      clearTimeout(waiting.timer);
      if (msg.error) waiting.reject(new Error(`${waiting.method}: ${msg.error.message}`));
      else waiting.resolve(msg.result);
      return;
    }
    for (const fn of this.handlers.get(`${msg.sessionId ?? ''} ${msg.method}`) ?? []) fn(msg.params);
  }

  send(method, params = {}, sessionId = undefined, timeoutMs = 30000) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method} got no answer in ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, { resolve, reject, method, timer });
      this.ws.send(JSON.stringify(message));
    });
  }

  on(method, fn, sessionId = undefined) {
    const key = `${sessionId ?? ''} ${method}`;
    if (!this.handlers.has(key)) this.handlers.set(key, []);
    this.handlers.get(key).push(fn);
  }

  close() {
    for (const { timer } of this.pending.values()) clearTimeout(timer);
    this.ws.close();
  }
}
