// Navigation to a usable menu, first visit, over loopback: each run in a fresh browser context
// (an empty cache), timed by the page's own Performance API from the navigation's start.
//   node bench/web/navigation.mjs [build/web] [runs]
// Prints each run, then the medians against the goal (under 1500 ms), split into the page's
// first paint (its splash picture), loading (to the game's first frame), the splash scene (it
// holds by design until 1.4 s after the page opened) and the switch to the menu.
import path from "node:path";
import { PHONE, launch, ms, pageHooks, serve, stats } from "./common.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const runs = +(process.argv[3] || 5);
const GOAL = 1500;

const { server, port } = await serve(root);
const browser = await launch();
const rows = [];
try {
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.setViewport(PHONE);
    await page.evaluateOnNewDocument(pageHooks);
    await page.goto(`http://127.0.0.1:${port}/index.html`);
    await page.waitForFunction(() => window.tsubaroBench.stamps.MainMenu !== undefined, { timeout: 60000, polling: 20 });
    const r = await page.evaluate(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      const res = {};
      for (const e of performance.getEntriesByType("resource")) {
        const name = e.name.split("/").pop().split("?")[0];
        res[name] = { end: e.responseEnd, bytes: e.transferSize };
      }
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      return { nav: { response: nav.responseEnd, dom: nav.domContentLoadedEventEnd, load: nav.loadEventEnd },
        paint: paint ? paint.startTime : NaN, res, stamps: window.tsubaroBench.stamps };
    });
    const s = r.stamps;
    const row = {
      paint: r.paint,
      files: Math.max(...["game.js", "game.wasm", "game.data"].map((f) => (r.res[f] ? r.res[f].end : 0))),
      firstFrame: s.firstFrame,
      splash: s.Splash,
      menu: s.MainMenu,
    };
    rows.push(row);
    console.log(`run ${i + 1}: page ${ms(r.nav.response)}, splash picture painted ${ms(r.paint)}, game files in ${ms(row.files)} ` +
      `(wasm ${((r.res["game.wasm"] || {}).bytes / 1e6).toFixed(2)} MB, data ${((r.res["game.data"] || {}).bytes / 1e6).toFixed(2)} MB), ` +
      `first frame ${ms(s.firstFrame)}, splash up ${ms(s.Splash)}, menu up ${ms(s.MainMenu)}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.kill();
}
const med = (k) => stats(rows.map((r) => r[k])).median;
const menu = med("menu");
console.log(`median of ${runs}: the page's splash picture painted ${ms(med("paint"))}; game files loaded ${ms(med("files"))}; first frame ${ms(med("firstFrame"))} ` +
  `(loading and start-up); splash up ${ms(med("splash"))}; menu up ${ms(menu)}`);
console.log(`  of which the splash scene, to the menu: ${ms(med("menu") - med("splash"))} ` +
  `(the splash holds until 1.4 s after the page opened, by design; the page shows its picture ` +
  `until the game's first frame)`);
console.log(`navigation to a usable menu: median ${ms(menu)}, goal under ${GOAL} ms: ${menu < GOAL ? "MET" : "MISSED"}`);
process.exit(menu < GOAL ? 0 : 1);
