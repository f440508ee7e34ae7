// The flat-colour panels in the browser build, looked at in a screenshot's pixels: the menu's
// settings board, then the how-to-play card and its dimming over the menu.
//   node tests/web/panels.mjs [build/web] [output folder]
// Exits 0 when every check passed.
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(process.argv[2] || "build/web");
const out = path.resolve(process.argv[3] || "build/web-test");
mkdirSync(out, { recursive: true });
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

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

// The colours of a screenshot at points given in fractions of its size.
async function pixels(browser, file, points) {
  const page = await browser.newPage();
  const data = "data:image/png;base64," + readFileSync(file).toString("base64");
  const found = await page.evaluate(
    async (src, points) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      return points.map(([fx, fy]) =>
        Array.from(g.getImageData(Math.floor(fx * c.width), Math.floor(fy * c.height), 1, 1).data.slice(0, 3)));
    },
    data,
    points,
  );
  await page.close();
  return found;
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

const { server, port } = await serve(root);
let browser;
const failures = [];
try {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(`http://127.0.0.1:${port}/index.html`);
  await page.waitForFunction(() => window.Module && Module.tsubaroScene === "MainMenu", { timeout: 60000, polling: 50 });
  await new Promise((r) => setTimeout(r, 1500)); // the menu's entrance tweens
  const menuFile = path.join(out, "panels-menu.png");
  await page.screenshot({ path: menuFile });
  const inside = await pixels(browser, menuFile, board.map((b) => b[0]));
  const outside = await pixels(browser, menuFile, board.map((b) => b[1]));
  board.forEach(([p], i) => {
    const ok = luma(inside[i]) <= 0.75 * luma(outside[i]);
    console.log(`settings board at ${p}: ${inside[i]} beside ${outside[i]} ${ok ? "ok" : "WRONG"}`);
    if (!ok) failures.push(`the settings board is not drawn at ${p}`);
  });

  // A first visit's Play shows how to play.
  const box = await (await page.$("#canvas")).boundingBox();
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.45);
  await new Promise((r) => setTimeout(r, 2500));
  const cardFile = path.join(out, "panels-how-to-play.png");
  await page.screenshot({ path: cardFile });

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
console.log(`${board.length + onCard.length + dimmedOnly.length - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
