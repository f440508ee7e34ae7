// Plays the browser build in headless Chromium (Debian's) through the DevTools protocol:
// the page from a loopback static server, the splash and the menu, a tap on Play with real
// touch events, two fingers in the duel, a setting kept across a reload. Screenshots go to
// the output folder; each is checked to hold a picture (not a blank or one-colour canvas).
//   node tests/web/play.mjs [build/web] [output folder]
// Exits 0 when every step passed; the steps and their times are printed.
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(process.argv[2] || "build/web");
const out = path.resolve(process.argv[3] || "build/web-test");
mkdirSync(out, { recursive: true });
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const started = Date.now();
const say = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);

// A static server of our own on a free loopback port; ended however the test ends.
function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"], {
      cwd: dir,
      stdio: ["ignore", "pipe", "pipe"],
    });
    server.stdout.on("data", (d) => {
      const m = /port (\d+)/.exec(d.toString());
      if (m) resolve({ server, port: +m[1] });
    });
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`the static server ended (${code})`)));
  });
}

async function waitFor(page, what, fn, arg, timeout = 30000) {
  const t = Date.now();
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  say(`${what} (${Date.now() - t} ms)`);
}

// How many colours a screenshot holds and how much of it is not black, measured by drawing
// it in a 2D canvas of a blank page.
async function lookAt(browser, file) {
  const page = await browser.newPage();
  const { readFileSync } = await import("node:fs");
  const data = "data:image/png;base64," + readFileSync(file).toString("base64");
  const stats = await page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < px.length; i += 4) {
      colours.add((px[i] >> 3) * 1024 + (px[i + 1] >> 3) * 32 + (px[i + 2] >> 3));
      if (px[i] + px[i + 1] + px[i + 2] > 48) lit++;
    }
    return { colours: colours.size, lit: lit / (px.length / 4), w: c.width, h: c.height };
  }, data);
  await page.close();
  return stats;
}

async function shot(browser, page, name) {
  const file = path.join(out, name + ".png");
  await page.screenshot({ path: file });
  const s = await lookAt(browser, file);
  say(`screenshot ${file}: ${s.w}x${s.h}, ${s.colours} colours, ${(s.lit * 100).toFixed(0)} % lit`);
  if (s.colours < 50 || s.lit < 0.3) throw new Error(`${name}: the picture is blank or flat`);
  return s;
}

// A tap at a point of the canvas given in fractions of its size, as a finger gives it.
async function tap(page, fx, fy) {
  const box = await (await page.$("#canvas")).boundingBox();
  await page.touchscreen.tap(box.x + box.width * fx, box.y + box.height * fy);
}

const { server, port } = await serve(root);
const url = `http://127.0.0.1:${port}/index.html`;
let browser;
let failed = false;
try {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
  });
  const page = await browser.newPage();
  // A phone held upright: 360 x 640 CSS pixels, touches, no mouse.
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // Only the service keys may be missing (the static server has none: the game plays offline).
  page.on("response", (r) => {
    if (r.status() >= 400 && !r.url().endsWith("/client.json")) errors.push(`${r.status()} ${r.url()}`);
  });
  page.on("console", (m) => {
    if (m.type() === "error" && !/Failed to load resource/.test(m.text())) errors.push(m.text());
    if (process.env.VERBOSE) console.log("console:", m.type(), m.text());
  });

  // The phone's vibrator, as the page sees it: every call is kept.
  await page.evaluateOnNewDocument(() => {
    window.tsubaroVibrations = [];
    navigator.vibrate = (pattern) => (window.tsubaroVibrations.push(pattern), true);
  });
  await page.goto(url);
  await waitFor(page, "first frame", () => window.Module && Module.tsubaroFrame >= 1);
  const first = await page.evaluate(() => Module.tsubaroScenes.slice());
  say(`scenes so far: ${first.join(", ")}`);
  await waitFor(page, "menu up", () => Module.tsubaroScene === "MainMenu", null, 60000);
  say(`navigation to the menu took ${(await page.evaluate(() => performance.now())).toFixed(0)} ms of page time`);
  await new Promise((r) => setTimeout(r, 1500));  // the menu's entrance tweens
  await shot(browser, page, "menu");

  // The sound starts with the first touch: the Web Audio context leaves "suspended".
  const before = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  await tap(page, 0.5, 0.45);  // Play
  const after = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  say(`audio context: ${before} before the first touch, ${after} after it`);
  if (after !== "running") throw new Error("the first touch did not start the sound");

  // A first visit shows how to play; "Got it, don't show again" is a setting, kept.
  await new Promise((r) => setTimeout(r, 2500));
  await shot(browser, page, "how-to-play");
  await tap(page, 0.5, 0.875);
  await new Promise((r) => setTimeout(r, 1000));
  if ((await page.evaluate(() => Module.tsubaroScene)) === "MainMenu") await tap(page, 0.5, 0.45);
  await waitFor(page, "in the duel", () => Module.tsubaroScene === "GameLevel", null, 20000);
  say(`scenes: ${await page.evaluate(() => Module.tsubaroScenes.join(", "))}`);
  await new Promise((r) => setTimeout(r, 2500));
  await shot(browser, page, "duel-start");

  // Two fingers at once, then both lifted: the duel takes them as it takes a touch screen's.
  const cdp = await page.createCDPSession();
  const box = await (await page.$("#canvas")).boundingBox();
  const pt = (fx, fy, id) => ({ x: box.x + box.width * fx, y: box.y + box.height * fy, id });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [pt(0.3, 0.6, 1), pt(0.7, 0.6, 2)] });
  await new Promise((r) => setTimeout(r, 100));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await new Promise((r) => setTimeout(r, 1500));
  await shot(browser, page, "duel");
  const vibrations = await page.evaluate(() => window.tsubaroVibrations.slice());
  say(`vibrations asked of the phone: ${vibrations.length} (${vibrations.slice(0, 8).join(", ")} ms)`);
  if (vibrations.length === 0) throw new Error("the duel never vibrated");
  const frame = await page.evaluate(() => Module.tsubaroFrame);
  say(`frame ${frame}; page errors: ${errors.length ? errors.length + ", first: " + errors.slice(0, 3).join(" | ") : "none"}`);
  if (errors.some((e) => !/vibrate/.test(e))) throw new Error("the page reported errors");
  if ((await page.evaluate(() => Module.tsubaroExit)) !== undefined) throw new Error("the game ended");

  // The store is kept in IndexedDB: after a reload, Play goes straight to the duel.
  await page.waitForFunction(() => Module.tsubaroStore && !Module.tsubaroStore.busy, { timeout: 10000 });
  say(`store synced to IndexedDB ${await page.evaluate(() => Module.tsubaroStore.syncs)} times`);
  await page.reload();
  await waitFor(page, "menu up again", () => window.Module && Module.tsubaroScene === "MainMenu", null, 60000);
  await new Promise((r) => setTimeout(r, 1500));
  await tap(page, 0.5, 0.45);
  await waitFor(page, "straight to the duel", () => Module.tsubaroScene === "GameLevel", null, 10000);
  await new Promise((r) => setTimeout(r, 2000));
  await shot(browser, page, "duel-after-reload");
} catch (e) {
  failed = true;
  say(`FAILED: ${e.message}`);
} finally {
  if (browser) await browser.close();
  server.kill();
}
say(failed ? "web test failed" : "web test passed");
process.exit(failed ? 1 : 0);
