// A small DevTools-protocol client for the browser tests and benchmarks: Debian's Chromium,
// headless, driven over --remote-debugging-pipe (commands on its fd 3, replies and events on
// its fd 4, each a JSON message ended by a NUL byte). No WebSocket, no npm package: node's own
// modules only, so it runs on bookworm's nodejs as on a newer one.
//   const browser = await launch();
//   const page = await browser.newPage();
//   await page.goto(url); await page.evaluate(() => document.title); await browser.close();
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A phone held upright: 360 x 640 CSS pixels at twice the density, touches, no mouse.
export const PHONE = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// The flags this machine's headless Chromium needs: no GPU (WebGL through SwiftShader), nothing
// that reaches out on its own, a profile of its own; no sandbox only where it cannot run, as root.
function flags(userDataDir, extra) {
  const f = ["--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--disable-quic", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions", "--hide-scrollbars",
    "--remote-debugging-pipe", `--user-data-dir=${userDataDir}`];
  if (process.getuid?.() === 0) f.push("--no-sandbox");
  return [...f, ...extra, "about:blank"];
}

// An error the protocol answered with, named after the command.
class ProtocolError extends Error {}

// The pipe to one Chromium: commands with their replies, and events, for the browser and for
// each attached page session.
class Connection {
  constructor(input, output) {
    this.out = input;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = new Map(); // "sessionId method" -> Set of handlers
    this.closed = null;
    let pending = [];
    output.on("data", (chunk) => {
      let at;
      while ((at = chunk.indexOf(0)) >= 0) {
        pending.push(chunk.subarray(0, at));
        chunk = chunk.subarray(at + 1);
        const text = Buffer.concat(pending).toString("utf8");
        pending = [];
        this.dispatch(JSON.parse(text));
      }
      if (chunk.length) pending.push(chunk);
    });
    const end = () => this.fail(new Error("the browser closed its pipe"));
    output.on("close", end);
    output.on("error", end);
    input.on("error", end);
  }

  fail(error) {
    if (this.closed) return;
    this.closed = error;
    for (const { reject } of this.waiting.values()) reject(error);
    this.waiting.clear();
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const w = this.waiting.get(message.id);
      if (!w) return;
      this.waiting.delete(message.id);
      if (message.error) w.reject(new ProtocolError(`${w.method}: ${message.error.message}${message.error.data ? ` (${message.error.data})` : ""}`));
      else w.resolve(message.result);
      return;
    }
    const set = this.listeners.get(`${message.sessionId || ""} ${message.method}`);
    if (set) for (const fn of [...set]) fn(message.params || {});
  }

  send(method, params = {}, sessionId) {
    if (this.closed) return Promise.reject(this.closed);
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.out.write(JSON.stringify(message) + "\0");
    });
  }

  on(sessionId, method, fn) {
    const key = `${sessionId || ""} ${method}`;
    if (!this.listeners.has(key)) this.listeners.set(key, new Set());
    this.listeners.get(key).add(fn);
    return () => this.listeners.get(key).delete(fn);
  }
}

// Waits for `method` once, with a time limit; `start` is what makes it happen, called after
// the listener is in place so that a quick event is not missed.
async function eventAfter(conn, sessionId, method, start, timeout, what) {
  let off, timer;
  const seen = new Promise((resolve, reject) => {
    off = conn.on(sessionId, method, resolve);
    timer = setTimeout(() => reject(new Error(`${what}: no ${method} in ${timeout} ms`)), timeout);
  });
  try {
    await start();
    return await seen;
  } finally {
    off();
    clearTimeout(timer);
  }
}

// A function and its arguments as an expression the page evaluates (arguments go as JSON).
const call = (fn, args) => `(${fn})(${args.map((a) => JSON.stringify(a) ?? "undefined").join(", ")})`;

// One tab, through a session of its own.
class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.conn = browser.conn;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.touchscreen = {
      tap: async (x, y) => {
        await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
        await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      },
    };
  }

  send(method, params) {
    return this.conn.send(method, params, this.sessionId);
  }

  // Protocol events of this page ("Network.responseReceived", say); returns the unsubscriber.
  on(method, fn) {
    return this.conn.on(this.sessionId, method, fn);
  }

  async init() {
    await Promise.all(["Page.enable", "Runtime.enable", "Network.enable", "Log.enable"].map((m) => this.send(m)));
  }

  async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false, hasTouch = false }) {
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor, mobile: isMobile });
    await this.send("Emulation.setTouchEmulationEnabled", { enabled: hasTouch, maxTouchPoints: hasTouch ? 5 : 1 });
  }

  // Runs fn (with args) in every document of this page before the document's own scripts.
  async evaluateOnNewDocument(fn, ...args) {
    await this.send("Page.addScriptToEvaluateOnNewDocument", { source: call(fn, args) });
  }

  // window[name](...args) in the page calls fn(...args) here; the page gets no answer back.
  async exposeFunction(name, fn) {
    const binding = `__cdp_${name}`;
    this.on("Runtime.bindingCalled", (e) => {
      if (e.name !== binding) return;
      Promise.resolve()
        .then(() => fn(...JSON.parse(e.payload)))
        .catch((err) => console.error(`${name}: ${err.message}`));
    });
    await this.send("Runtime.addBinding", { name: binding });
    const define = (name, binding) => {
      window[name] = (...args) => void window[binding](JSON.stringify(args));
    };
    await this.evaluateOnNewDocument(define, name, binding);
    await this.evaluate(define, name, binding);
  }

  // Navigates and waits for the page's load event, or its DOMContentLoaded ("dom": a page
  // whose async script is held back never loads).
  async goto(url, { timeout = 30000, waitUntil = "load" } = {}) {
    const event = waitUntil === "dom" ? "Page.domContentEventFired" : "Page.loadEventFired";
    await eventAfter(this.conn, this.sessionId, event, async () => {
      const r = await this.send("Page.navigate", { url });
      if (r.errorText) throw new Error(`${url}: ${r.errorText}`);
    }, timeout, url);
  }

  async reload({ timeout = 30000 } = {}) {
    await eventAfter(this.conn, this.sessionId, "Page.loadEventFired", () => this.send("Page.reload"), timeout, "reload");
  }

  // fn(...args) in the page, awaited there; its result comes back as JSON.
  async evaluate(fn, ...args) {
    const r = await this.send("Runtime.evaluate", {
      expression: typeof fn === "function" ? call(fn, args) : fn,
      awaitPromise: true,
      returnByValue: true,
      userGesture: false,
    });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`in the page: ${d.exception?.description || d.text}`);
    }
    return r.result.value;
  }

  // Polls fn(arg) in the page until it is truthy. A navigation in between (no document for a
  // moment) is polled through.
  async waitForFunction(fn, { timeout = 30000, polling = 50 } = {}, ...args) {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        const v = await this.evaluate(fn, ...args);
        if (v) return v;
        last = null;
      } catch (e) {
        // A document on its way out answers that its context is gone: poll the next one.
        if (this.conn.closed || (e instanceof ProtocolError && !/context/i.test(e.message))) throw e;
        last = e;
      }
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${fn}${last ? ` (${last.message})` : ""}`);
      await sleep(polling);
    }
  }

  // A CSS-pixel box of the first element the selector finds.
  async boundingBox(selector) {
    const box = await this.evaluate((s) => {
      const e = document.querySelector(s);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, selector);
    if (!box) throw new Error(`no ${selector} in the page`);
    return box;
  }

  // The page as a PNG; written to `file` when given. Returns its bytes.
  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    const bytes = Buffer.from(data, "base64");
    if (file) writeFileSync(file, bytes);
    return bytes;
  }

  async close() {
    await this.conn.send("Target.closeTarget", { targetId: this.targetId }).catch(() => {});
  }
}

class Browser {
  constructor(child, conn, userDataDir) {
    this.child = child;
    this.conn = conn;
    this.userDataDir = userDataDir;
    this.exited = new Promise((resolve) => child.once("exit", resolve));
  }

  // A new tab, in a browser context of its own when one is given (see newContext).
  async newPage(browserContextId) {
    const { targetId } = await this.conn.send("Target.createTarget", { url: "about:blank",
      ...(browserContextId ? { browserContextId } : {}) });
    const { sessionId } = await this.conn.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.init();
    return page;
  }

  // A context shares nothing with the others (cache, storage): a first visit each time.
  async newContext() {
    const { browserContextId } = await this.conn.send("Target.createBrowserContext");
    return {
      newPage: () => this.newPage(browserContextId),
      close: () => this.conn.send("Target.disposeBrowserContext", { browserContextId }),
    };
  }

  async close() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      await Promise.race([this.conn.send("Browser.close").catch(() => {}), sleep(5000)]);
      const exited = await Promise.race([this.exited.then(() => true), sleep(5000)]);
      if (!exited) {
        this.child.kill("SIGKILL");
        await this.exited;
      }
    }
    rmSync(this.userDataDir, { recursive: true, force: true });
  }
}

// Starts Chromium (CHROMIUM, else Debian's /usr/bin/chromium) with a fresh profile; `args` are
// more flags. Its own output goes to this process's stderr when VERBOSE is set.
export async function launch({ args = [] } = {}) {
  const userDataDir = mkdtempSync(path.join(os.tmpdir(), "tsubaro-chromium-"));
  const executable = process.env.CHROMIUM || "/usr/bin/chromium";
  const child = spawn(executable, flags(userDataDir, args), {
    stdio: ["ignore", "ignore", process.env.VERBOSE ? "inherit" : "ignore", "pipe", "pipe"],
  });
  const started = new Promise((resolve, reject) => {
    child.once("spawn", resolve);
    child.once("error", (e) => reject(new Error(`${executable}: ${e.message}`)));
  });
  try {
    await started;
  } catch (e) {
    rmSync(userDataDir, { recursive: true, force: true });
    throw e;
  }
  const conn = new Connection(child.stdio[3], child.stdio[4]);
  child.once("exit", (code, signal) => conn.fail(new Error(`the browser ended (${signal || code})`)));
  const browser = new Browser(child, conn, userDataDir);
  try {
    await Promise.race([conn.send("Browser.getVersion"),
      sleep(30000).then(() => { throw new Error("the browser did not answer in 30 s"); })]);
  } catch (e) {
    await browser.close();
    throw e;
  }
  return browser;
}
