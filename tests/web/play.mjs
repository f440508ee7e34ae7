// Plays the browser build in headless Chromium (Debian's) as a phone player gets it: served by a
// real tsubaro-service at /play/ on loopback, which also takes its requests, ranks its score and
// replays its recording with the desktop game. The download as served (compressed), the splash
// and the menu, real touches (the DevTools protocol's Input.dispatchTouchEvent) on Play and on
// the lesson, a perfect autoplay duel to its game over whose presses the page hands here and
// that come back as touches, two fingers at once, the score ranked verified, and a setting
// kept across a reload. Screenshots go to the output folder; each is checked to hold a picture.
// Chromium is made to ask for a touch before any sound, as phones do (the policy that holds
// Web Audio: "user-gesture-required" holds only media elements): the sound must not run before
// the first touch, and must run after it.
//   node tests/web/play.mjs [build/web] [output folder] [tsubaro-service] [desktop tsubaro]
// Exits 0 when every step passed; the steps and their times are printed.
import { mkdirSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { PHONE } from "./cdp.mjs";
import { inImages } from "./images.mjs";
import { launchBrowser, say, sleep, startService } from "./service.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const out = path.resolve(process.argv[3] || "build/web-test");
const serviceBinary = path.resolve(process.argv[4] || "build/debug/service/tsubaro-service");
const replayer = path.resolve(process.argv[5] || "build/debug/app/tsubaro");
const seed = 4;
const turns = 6;  // the perfect player stops answering at this turn, and the duel is lost
const downloadLimit = 4 * 1024 * 1024;
mkdirSync(out, { recursive: true });

// A file as the service sends it to a browser that takes brotli: its coding and its bytes.
function fetchCoded(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { "accept-encoding": "br, gzip" } }, (r) => {
      let size = 0;
      r.on("data", (d) => (size += d.length));
      r.on("end", () => resolve({ status: r.statusCode, headers: r.headers, size }));
    }).on("error", reject);
  });
}

// How many colours a screenshot holds and how much of it is not black.
function lookAt(browser, file) {
  return inImages(browser, [file], ([img]) => {
    const px = img.data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < px.length; i += 4) {
      colours.add((px[i] >> 3) * 1024 + (px[i + 1] >> 3) * 32 + (px[i + 2] >> 3));
      if (px[i] + px[i + 1] + px[i + 2] > 48) lit++;
    }
    return { colours: colours.size, lit: lit / (px.length / 4), w: img.width, h: img.height };
  });
}

async function shot(browser, page, name) {
  const file = path.join(out, name + ".png");
  await page.screenshot(file);
  const s = await lookAt(browser, file);
  say(`screenshot ${file}: ${s.w}x${s.h}, ${s.colours} colours, ${(s.lit * 100).toFixed(0)} % lit`);
  if (s.colours < 50 || s.lit < 0.3) throw new Error(`${name}: the picture is blank or flat`);
  return s;
}

async function waitFor(page, what, fn, arg, timeout = 30000) {
  const t = Date.now();
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  say(`${what} (${Date.now() - t} ms)`);
}

let service, browser;
let failed = false;
try {
  service = await startService({ binary: serviceBinary, webRoot: root,
    extra: ["--ranking", "verified", "--replayer", replayer] });
  say(`service at ${service.origin}, the page at ${service.play}`);

  // The download, as the service sends it: every file the page loads, compressed.
  let total = 0;
  const sizes = [];
  for (const name of ["", "shell.js", "splash.png", "game.js", "game.wasm", "game.data"]) {
    const r = await fetchCoded(service.play + name);
    if (r.status !== 200) throw new Error(`/play/${name}: ${r.status}`);
    // A PNG is compressed already.
    const coded = name.endsWith(".png") ? undefined : "br";
    if (r.headers["content-encoding"] !== coded) throw new Error(`/play/${name} was sent as ${r.headers["content-encoding"] || "it is"}`);
    if (!/script-src 'self'/.test(r.headers["content-security-policy"] || ""))
      throw new Error(`/play/${name} has no content security policy`);
    total += r.size;
    sizes.push(`${name || "index.html"} ${(r.size / 1024).toFixed(0)} KiB`);
  }
  say(`download as served (brotli): ${(total / 1048576).toFixed(2)} MiB (${sizes.join(", ")}); goal under 4 MiB`);
  if (total >= downloadLimit) throw new Error("the compressed download is 4 MiB or more");

  browser = await launchBrowser(["--autoplay-policy=document-user-activation-required"]);
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  const errors = [];
  page.on("Runtime.exceptionThrown", (e) =>
    errors.push(e.exceptionDetails.exception?.description || e.exceptionDetails.text));
  page.on("Runtime.consoleAPICalled", (e) => {
    const text = e.args.map((a) => (a.value !== undefined ? String(a.value) : a.description)).join(" ");
    if (e.type === "error") errors.push(text);
    if (process.env.VERBOSE) console.log("console:", e.type, text);
  });
  // The browser's own complaints: a blocked request, a refused policy.
  page.on("Log.entryAdded", ({ entry }) => {
    if (entry.level === "error") errors.push(`${entry.text}${entry.url ? ` (${entry.url})` : ""}`);
  });
  // Every request goes to the page's own origin and is answered: none refused, none blocked.
  const answers = [];
  const urls = new Map();
  page.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
  page.on("Network.responseReceived", ({ response: r }) => {
    if (new URL(r.url).origin !== service.origin) errors.push(`asked another origin: ${r.url}`);
    answers.push(`${r.status} ${new URL(r.url).pathname}`);
  });
  page.on("Network.loadingFailed", (e) => errors.push(`failed: ${urls.get(e.requestId)} ${e.errorText}`));

  // The phone's vibrator, as the page sees it: every call is kept.
  await page.evaluateOnNewDocument(() => {
    window.tsubaroVibrations = [];
    navigator.vibrate = (pattern) => (window.tsubaroVibrations.push(pattern), true);
  });

  // The autoplayer's presses come here and go back as the browser's own touch events. The
  // protocol takes every finger still down in each event, so the fingers down are kept here.
  let box = null, presses = 0, lastPress = 0;
  const down = new Map();
  const touch = (type, id, p) => {
    if (type === "touchEnd") down.delete(id);
    else down.set(id, { x: p.x, y: p.y, id });
    return page.send("Input.dispatchTouchEvent", { type, touchPoints: [...down.values()] });
  };
  await page.exposeFunction("tsubaroTouch", (kind, fx, fy) => {
    const p = { x: box.x + box.width * fx, y: box.y + box.height * fy };
    lastPress = Date.now();
    if (kind === 0) presses++;
    return touch(["touchStart", "touchMove", "touchEnd"][kind], 1, p);
  });

  const q = new URLSearchParams({ autoplay: "perfect", seed: String(seed), "max-turns": String(turns) });
  await page.goto(`${service.play}?${q}`);
  box = await page.boundingBox("#canvas");
  await waitFor(page, "first frame", () => window.Module && Module.tsubaroFrame >= 1);
  await waitFor(page, "menu up", () => Module.tsubaroScene === "MainMenu", null, 60000);
  const scenes = await page.evaluate(() => Module.tsubaroScenes.slice());
  say(`scenes: ${scenes.join(", ")}; the menu after ${(await page.evaluate(() => performance.now())).toFixed(0)} ms of page time`);
  if (scenes.indexOf("Splash") < 0 || scenes.indexOf("Splash") > scenes.indexOf("MainMenu"))
    throw new Error("no splash before the menu");
  const online = await page.evaluate(() => Module.arguments.join(" "));
  if (!online.includes("--online /run/service.json")) throw new Error(`the page took no service settings: ${online}`);
  await sleep(1500);  // the menu's entrance tweens
  await shot(browser, page, "menu");

  // The sound plays once the page has had a touch, and not before: the browser holds a Web
  // Audio context until then. SDL's audio keeps its context as Module.SDL2.audioContext.
  const audio = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  const before = await audio();
  if (!before) throw new Error("the game opened no Web Audio context");
  if (before === "running") throw new Error("the sound ran before any touch: the autoplay policy was not heeded");
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.45);  // Play
  let after = await audio();
  for (const end = Date.now() + 2000; after !== "running" && Date.now() < end; after = await audio()) await sleep(20);
  say(`audio context: ${before} before the first touch, ${after} after it`);
  if (after !== "running") throw new Error("the first touch did not start the sound");

  // A first visit shows how to play; "Got it, don't show again" is a setting, kept.
  await sleep(2500);
  await shot(browser, page, "how-to-play");
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.875);
  await waitFor(page, "in the duel", () => Module.tsubaroScene === "GameLevel", null, 20000);

  // The duel, played by the page's hand. A second finger mid-duel goes into the recording as
  // the first does: the service's replay below must agree all the same.
  await sleep(3000);
  await shot(browser, page, "duel");
  await touch("touchStart", 7, { x: box.x + box.width * 0.1, y: box.y + box.height * 0.95 });
  await sleep(50);
  await touch("touchEnd", 7);
  // Game over: the score goes up with its recording. A finger the hand left down at the turn
  // cap is lifted once it has been still for a while.
  const uploaded = () => answers.some((a) => a.endsWith("/set_score.php"));
  for (const end = Date.now() + 240000; !uploaded() && Date.now() < end;) {
    await sleep(200);
    if (down.has(1) && Date.now() - lastPress > 1500) await touch("touchEnd", 1);
  }
  if (!uploaded()) throw new Error(`no score was uploaded (presses ${presses})`);
  await sleep(1500);
  await shot(browser, page, "game-over");
  const vibrations = await page.evaluate(() => window.tsubaroVibrations.length);
  say(`the duel: ${presses} presses by real touches, ${vibrations} vibrations asked of the phone`);
  // The turns before the cap, each answered with at least one press.
  if (presses < turns - 1) throw new Error("the hand pressed fewer times than there were turns");
  if (vibrations === 0) throw new Error("the duel never vibrated");

  // The service's own replay (the desktop game) agrees, and the score is ranked verified.
  let runs = "";
  for (const end = Date.now() + 120000; Date.now() < end; await sleep(250)) {
    runs = service.admin("list-runs");
    if (runs.trim() && !/ (queued|running) /.test(runs)) break;
  }
  say(`admin list-runs:\n${runs.trimEnd()}`);
  if (!/ ranked /.test(runs)) throw new Error("the run was not ranked by its replay");
  const ranking = service.admin("list-ranking");
  say(`admin list-ranking:\n${ranking.trimEnd()}`);
  const row = / {3}1\. (\S+) {2}- {2}(\d+) .*verified/.exec(ranking);
  if (!row || +row[2] <= 0) throw new Error("no verified row with a score in the ranking");
  const asked = [...new Set(answers.filter((a) => a.includes(".php")))];
  say(`the page asked the service: ${asked.join(", ")}`);
  if (!asked.some((a) => a.includes("set_player_tag"))) throw new Error("the player tag was never sent");
  const refused = answers.filter((a) => !/^(2|304)/.test(a));
  if (refused.length) throw new Error(`refused: ${refused.join(", ")}`);
  if (errors.length) throw new Error(`page errors: ${errors.slice(0, 5).join(" | ")}`);

  // The store is kept in IndexedDB: after a reload, Play goes straight to the duel, and the
  // tag is the one ranked.
  await page.waitForFunction(() => Module.tsubaroStore && !Module.tsubaroStore.busy, { timeout: 10000 });
  say(`store synced to IndexedDB ${await page.evaluate(() => Module.tsubaroStore.syncs)} times`);
  await page.goto(service.play);
  await waitFor(page, "menu up again", () => window.Module && Module.tsubaroScene === "MainMenu", null, 60000);
  await sleep(1500);
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.45);
  await waitFor(page, "straight to the duel", () => Module.tsubaroScene === "GameLevel", null, 10000);
  await sleep(2000);
  await shot(browser, page, "duel-after-reload");
} catch (e) {
  failed = true;
  say(`FAILED: ${e.message}`);
  if (service) say(`service log: ${service.log().slice(-1500)}`);
} finally {
  if (browser) await browser.close();
  if (service) await service.stop();
}
say(failed ? "web test failed" : "web test passed");
process.exit(failed ? 1 : 0);
