// The duel's frames in the browser under Chromium's CPU throttling (4x by default): a perfect
// autoplay duel, played through the page's touch path, recorded for 60 s once it is steady.
// Each animation frame's CPU time is the game's whole frame (input, the engine step, the draw
// calls, present), timed by the page's Performance API around the frame loop's callback.
//   node bench/web/frames.mjs [build/web] [seconds] [throttling] [seed]
// PROFILE=file.cpuprofile also writes Chromium's CPU profile of the recorded part and prints
// the functions that take the most time.
import { writeFileSync } from "node:fs";
import path from "node:path";
import { PHONE, launch, ms, pageHooks, serve, stats } from "./common.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const seconds = +(process.argv[3] || 60);
const rate = +(process.argv[4] || 4);
const seed = +(process.argv[5] || 3);
const STEADY_GOAL = 8;
const FRAME_BUDGET = 1000 / 60;

const { server, port } = await serve(root);
const browser = await launch();
let failed = false;
try {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.evaluateOnNewDocument(pageHooks);
  await page.goto(`http://127.0.0.1:${port}/index.html?autoplay=perfect&seed=${seed}`);
  await page.waitForFunction(() => window.tsubaroBench.stamps.GameLevel !== undefined, { timeout: 60000, polling: 50 });
  await page.send("Emulation.setCPUThrottlingRate", { rate });
  await new Promise((r) => setTimeout(r, 3000)); // the duel's entrance, under the throttling
  if (process.env.PROFILE) {
    await page.send("Profiler.enable");
    await page.send("Profiler.setSamplingInterval", { interval: 500 });
    await page.send("Profiler.start");
  }
  const scenesBefore = await page.evaluate(() => Module.tsubaroScenes.length);
  await page.evaluate(() => (window.tsubaroBench.recording = true));
  await new Promise((r) => setTimeout(r, seconds * 1000));
  await page.evaluate(() => (window.tsubaroBench.recording = false));
  let profile;
  if (process.env.PROFILE) profile = (await page.send("Profiler.stop")).profile;
  await page.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  const r = await page.evaluate(() => ({
    starts: window.tsubaroBench.starts,
    cpu: window.tsubaroBench.cpu,
    scenes: Module.tsubaroScenes,
    scene: Module.tsubaroScene,
  }));
  const later = r.scenes.slice(scenesBefore);
  const cpu = r.cpu.slice(1); // after the first recorded frame
  const s = stats(cpu);
  const over = cpu.filter((v) => v > FRAME_BUDGET).length;
  const gaps = r.starts.slice(1).map((t, i) => t - r.starts[i]);
  const g = stats(gaps);
  const late = gaps.filter((v) => v > FRAME_BUDGET * 1.5).length;
  console.log(`${rate}x CPU throttling, ${seconds} s of a perfect autoplay duel (seed ${seed}): ${r.cpu.length} frames; ` +
    `scene now ${r.scene}${later.length ? ", scenes meanwhile: " + later.join(", ") : ", no scene change"}`);
  console.log(`frame CPU time: median ${ms(s.median)}, p95 ${ms(s.p95)}, p99 ${ms(s.p99)}, max ${ms(s.max)}; ` +
    `frames over ${ms(FRAME_BUDGET)}: ${over}`);
  console.log(`frame intervals: median ${ms(g.median)}, p99 ${ms(g.p99)}, max ${ms(g.max)}; ` +
    `intervals over 1.5 frames: ${late}`);
  const steadyMet = s.median < STEADY_GOAL;
  const spikesMet = over === 0;
  console.log(`steady duel frame CPU time (median) under ${STEADY_GOAL} ms: ${steadyMet ? "MET" : "MISSED"}`);
  console.log(`no frame over ${ms(FRAME_BUDGET)} after the first: ${spikesMet ? "MET" : `MISSED (${over}, worst ${ms(s.max)})`}`);
  failed = !steadyMet || !spikesMet;
  if (profile) {
    writeFileSync(process.env.PROFILE, JSON.stringify(profile));
    // Self time per function, from the samples.
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    const dt = profile.timeDeltas;
    profile.samples.forEach((id, i) => {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}`;
      self.set(key, (self.get(key) || 0) + (dt[i + 1] || 0));
    });
    const total = [...self.values()].reduce((a, b) => a + b, 0);
    console.log("most self time in the recorded part:");
    for (const [k, v] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 25))
      console.log(`  ${((100 * v) / total).toFixed(1).padStart(5)} %  ${k}`);
  }
} finally {
  await browser.close();
  server.kill();
}
process.exit(failed ? 1 : 0);
