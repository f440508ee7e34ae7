// The browser build looked at in screenshots' pixels: the page's own splash picture against the
// game's first splash frame that replaces it (no jump between the two), then the flat-colour
// panels: the menu's settings board, the how-to-play card and its dimming over the menu.
//   node tests/web/panels.mjs [build/web] [output folder]
// Exits 0 when every check passed.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { PHONE, launch, sleep } from "./cdp.mjs";
import { inImages } from "./images.mjs";
import { serveStatic } from "./static.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const out = path.resolve(process.argv[3] || "build/web-test");
mkdirSync(out, { recursive: true });

// The colours of a screenshot at points given in fractions of its size.
function pixels(browser, file, points) {
  return inImages(browser, [file], ([img], points) =>
    points.map(([fx, fy]) => {
      const i = (Math.floor(fy * img.height) * img.width + Math.floor(fx * img.width)) * 4;
      return Array.from(img.data.slice(i, i + 3));
    }), points);
}

// How far two screenshots of the same size part: the share of pixels whose colour differs by
// more than `tolerance` in some channel, and the mean difference over all channels.
function difference(browser, fileA, fileB, tolerance) {
  return inImages(browser, [fileA, fileB], ([a, b], tolerance) => {
    if (a.width !== b.width || a.height !== b.height) return { far: 1, mean: 255 };
    let far = 0, sum = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      let most = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(a.data[i + k] - b.data[i + k]);
        sum += d;
        most = Math.max(most, d);
      }
      if (most > tolerance) far++;
    }
    const n = a.data.length / 4;
    return { far: far / n, mean: sum / (n * 3) };
  }, tolerance);
}

// The page's splash picture, up while the game's script is held back, then the game's first
// frame once it runs: the same splash, standing where the picture stood, and the picture gone.
async function splashCheck(browser, page, url) {
  let held = null;
  const off = page.on("Fetch.requestPaused", (e) => (held = e.requestId));
  await page.send("Fetch.enable", { patterns: [{ urlPattern: "*/game.js" }] });
  await page.goto(url, { waitUntil: "dom" });
  await page.waitForFunction(() => document.getElementById("splash").complete, { timeout: 10000 });
  const pageFile = path.join(out, "splash-page.png");
  await page.screenshot(pageFile);
  const shown = await page.evaluate(() => ({ game: !!window.Module.tsubaroFrame,
    picture: getComputedStyle(document.getElementById("splash")).display !== "none" }));
  if (!held || shown.game || !shown.picture) throw new Error(`the page's splash was not caught alone (${JSON.stringify({ held: !!held, ...shown })})`);
  await page.send("Fetch.continueRequest", { requestId: held });
  await page.send("Fetch.disable");
  off();
  await page.waitForFunction(() => window.Module && Module.tsubaroFrame >= 1, { timeout: 60000, polling: 5 });
  const gameFile = path.join(out, "splash-game.png");
  await page.screenshot(gameFile);
  const after = await page.evaluate(() => ({ scene: Module.tsubaroScene, picture: !!document.getElementById("splash") }));
  const d = await difference(browser, pageFile, gameFile, 48);
  const same = after.scene === "Splash" && d.far < 0.01 && d.mean < 3;
  console.log(`splash: the page's picture against the game's first frame (${after.scene}): ` +
    `${(d.far * 100).toFixed(2)} % of pixels apart, mean difference ${d.mean.toFixed(2)} ${same ? "ok" : "WRONG"}`);
  if (!same) failures.push(`the game's splash jumps away from the page's picture (remake it: node scripts/web-splash.mjs)`);
  if (after.picture) failures.push("the page's splash picture is still up after the game's first frame");
  const corner = (await pixels(browser, pageFile, [[0.02, 0.02]]))[0];
  const ok = near(corner, [0x2c, 0x2a, 0x5a], 4);
  console.log(`splash picture's ground: ${corner} ${ok ? "ok" : "WRONG"}`);
  if (!ok) failures.push("the page showed no splash picture");
}

const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

// The card's own colour, in its margins beside and below the lessons' stage (nothing else is
// drawn there); the dimming alone, left of the card.
const CARD = [0x2c, 0x2a, 0x5a];
const onCard = [[0.075, 0.5], [0.925, 0.5], [0.3, 0.635], [0.075, 0.2]];
const dimmedOnly = [[0.02, 0.5], [0.98, 0.3], [0.02, 0.85]];
// The settings board darkens the ground inside its edges (beside the shuriken), not outside.
const board = [[[0.083, 0.898], [0.02, 0.898]], [[0.917, 0.898], [0.98, 0.898]]];

const { server, port } = await serveStatic(root);
let browser;
const failures = [];
try {
  browser = await launch();
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await splashCheck(browser, page, `http://127.0.0.1:${port}/index.html`);
  await page.waitForFunction(() => window.Module && Module.tsubaroScene === "MainMenu", { timeout: 60000, polling: 50 });
  await sleep(1500); // the menu's entrance tweens
  const menuFile = path.join(out, "panels-menu.png");
  await page.screenshot(menuFile);
  const inside = await pixels(browser, menuFile, board.map((b) => b[0]));
  const outside = await pixels(browser, menuFile, board.map((b) => b[1]));
  board.forEach(([p], i) => {
    const ok = luma(inside[i]) <= 0.75 * luma(outside[i]);
    console.log(`settings board at ${p}: ${inside[i]} beside ${outside[i]} ${ok ? "ok" : "WRONG"}`);
    if (!ok) failures.push(`the settings board is not drawn at ${p}`);
  });

  // A first visit's Play shows how to play.
  const box = await page.boundingBox("#canvas");
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.45);
  await sleep(2500);
  const cardFile = path.join(out, "panels-how-to-play.png");
  await page.screenshot(cardFile);

  const card = await pixels(browser, cardFile, onCard);
  card.forEach((c, i) => {
    const ok = near(c, CARD, 8);
    console.log(`card at ${onCard[i]}: ${c} (want ${CARD}) ${ok ? "ok" : "WRONG"}`);
    if (!ok) failures.push(`the card is not drawn at ${onCard[i]}`);
  });
  const before = await pixels(browser, menuFile, dimmedOnly);
  const after = await pixels(browser, cardFile, dimmedOnly);
  dimmedOnly.forEach((p, i) => {
    // Black at 72 % over the menu leaves little more than a quarter of its light.
    const ok = luma(after[i]) <= 0.4 * luma(before[i]) + 4;
    console.log(`dimming at ${p}: ${before[i]} -> ${after[i]} ${ok ? "ok" : "WRONG"}`);
    if (!ok) failures.push(`the menu is not dimmed at ${p}`);
  });
} catch (e) {
  failures.push(e.message);
} finally {
  if (browser) await browser.close();
  server.kill();
}
console.log(failures.length ? `FAILED: ${failures.join("; ")}` : "panels test passed");
console.log(`${board.length + onCard.length + dimmedOnly.length + 3 - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
