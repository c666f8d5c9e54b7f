// One tab of the browser as a player's phone: an exact screen size, touch, the page's
// console lines as they come, screenshots, reloads and JavaScript run inside the page.
import fs from 'node:fs';

// Runs in the page before any of its scripts: counts the animation frames the page asks
// for and times each one's work (the game's frame: its logic and its GL calls), and notes
// when the page says its first frame is drawn. The page itself is not changed.
const PROBE = `(() => {
  const probe = window.__dravikProbe = { firstFrameMs: null, frames: [] };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((ts) => {
    const t0 = performance.now();
    try { callback(ts); } finally {
      const work = performance.now() - t0;
      const last = probe.frames[probe.frames.length - 1];
      if (last && last.ts === ts) last.work += work;
      else if (probe.frames.length < 200000) probe.frames.push({ ts, work });
    }
  });
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level];
    console[level] = function (...args) {
      if (probe.firstFrameMs === null && String(args[0]).includes('dravik: first frame'))
        probe.firstFrameMs = performance.now();
      return original.apply(this, args);
    };
  }
})();`;

function argText(a) {
  if (a.value !== undefined) return typeof a.value === 'string' ? a.value : JSON.stringify(a.value);
  return a.description ?? a.unserializableValue ?? '';
}

export class Page {
  constructor(cdp, sessionId, targetId) {
    this.cdp = cdp;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.lines = [];   // {type, text}: console lines and uncaught errors, in order
    this.waiters = new Set();
  }

  send(method, params = {}, timeoutMs = 30000) {
    return this.cdp.send(method, params, this.sessionId, timeoutMs);
  }

  async init() {
    const s = this.sessionId;
    this.cdp.on('Runtime.consoleAPICalled', (p) => this.#add(p.type, p.args.map(argText).join(' ')), s);
    this.cdp.on('Runtime.exceptionThrown', (p) => {
      const d = p.exceptionDetails;
      this.#add('exception', d.exception?.description ?? d.text);
    }, s);
    this.cdp.on('Log.entryAdded', (p) => {
      if (p.entry.level === 'error') this.#add('browser-error', `${p.entry.text} ${p.entry.url ?? ''}`.trim());
    }, s);
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Log.enable');
    await this.send('Page.addScriptToEvaluateOnNewDocument', { source: PROBE });
    await this.setScreen(540, 960);
  }

  #add(type, text) {
    this.lines.push({ type, text });
    for (const w of [...this.waiters]) w();
  }

  // A phone held upright by default; `mobile` gives the page a phone's viewport rules.
  async setScreen(width, height, { mobile = true, scale = 1 } = {}) {
    this.width = width;
    this.height = height;
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile });
  }

  async enableTouch(enabled = true) {
    await this.send('Emulation.setTouchEmulationEnabled', enabled ? { enabled, maxTouchPoints: 1 } : { enabled });
  }

  async goto(url) {
    this.lines = [];
    const r = await this.send('Page.navigate', { url });
    if (r.errorText) throw new Error(`cannot load ${url}: ${r.errorText}`);
  }

  async reload() {
    this.lines = [];
    await this.send('Page.reload', {});
  }

  // The first console line from `from` on that matches, waiting for it up to `ms`.
  waitForLine(match, ms, { from = 0, what = String(match) } = {}) {
    const test = typeof match === 'function' ? match : (l) => match.test(l.text);
    return new Promise((resolve, reject) => {
      const look = () => {
        const i = this.lines.findIndex((l, k) => k >= from && test(l));
        if (i < 0) return false;
        done();
        resolve(this.lines[i]);
        return true;
      };
      const timer = setTimeout(() => {
        done();
        reject(new Error(`no console line ${what} within ${ms} ms; the page said:\n${this.transcript()}`));
      }, ms);
      const done = () => {
        clearTimeout(timer);
        this.waiters.delete(look);
      };
      this.waiters.add(look);
      look();
    });
  }

  // The page's uncaught errors and aborts so far (a crash of the game shows here).
  errors() {
    return this.lines.filter((l) => l.type === 'exception' || /\babort(ed)?\(|RuntimeError|Aborted/.test(l.text));
  }

  transcript(last = 40) {
    return this.lines.slice(-last).map((l) => `  [${l.type}] ${l.text}`).join('\n') || '  (nothing)';
  }

  async evaluate(expression, timeoutMs = 30000) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, timeoutMs);
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`in the page: ${d.exception?.description ?? d.text}`);
    }
    return r.result.value;
  }

  probe() {
    return this.evaluate('window.__dravikProbe && { firstFrameMs: window.__dravikProbe.firstFrameMs, frames: window.__dravikProbe.frames.length }');
  }

  // Waits until the page has run `n` more animation frames (a slow page takes longer).
  async waitFrames(n, ms = 30000) {
    const count = 'window.__dravikProbe.frames.length';
    const until = (await this.evaluate(count)) + n, end = Date.now() + ms;
    while ((await this.evaluate(count)) < until) {
      if (Date.now() > end) throw new Error(`the page ran fewer than ${n} animation frames in ${ms} ms`);
      await this.sleep(10);
    }
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', optimizeForSpeed: true });
    const png = Buffer.from(data, 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }

  // One finger: touchStart / touchMove / touchEnd at page pixels.
  async touch(type, x, y) {
    const touchPoints = type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await this.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async mouse(type, x, y) {
    const pressed = type !== 'mouseMoved';
    await this.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: pressed ? 1 : 0,
    });
  }

  async sleep(ms) {
    await new Promise((r) => setTimeout(r, ms));
  }
}
