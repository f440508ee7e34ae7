// Draws the page's splash picture (web/splash.png) from the browser build itself: the game's
// first splash frame at 720 x 1280 (a phone's 9:16 screen: a small file for the first paint),
// without the page's overlays. Run it again whenever the splash's art or layout changes (the
// panels test says when the picture and the game's frame part).
//   node scripts/web-splash.mjs [build/web] [web/splash.png]
import { spawn } from "node:child_process";
import path from "node:path";
import { launch } from "../tests/web/cdp.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const out = path.resolve(process.argv[3] || "web/splash.png");

const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
  { cwd: root, stdio: ["ignore", "pipe", "inherit"] });
const port = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => {
    const m = /port (\d+)/.exec(d.toString());
    if (m) resolve(+m[1]);
  });
  server.on("exit", (code) => reject(new Error(`the static server ended (${code})`)));
});
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 720, height: 1280 });
  // Only the canvas: the picture itself, the button and the status are the page's.
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("DOMContentLoaded", () => {
      const style = document.createElement("style");
      style.textContent = "#splash, #full, #status { display: none !important; }";
      document.head.appendChild(style);
    });
  });
  await page.goto(`http://127.0.0.1:${port}/index.html`);
  await page.waitForFunction(() => window.Module && Module.tsubaroScene === "Splash" && Module.tsubaroFrame >= 3,
    { timeout: 60000, polling: 5 });
  await page.screenshot(out);
  console.log(`web-splash: wrote ${out}`);
} finally {
  await browser.close();
  server.kill();
}
