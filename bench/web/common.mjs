// What the browser benchmarks share: a loopback static server for the web build, Debian's
// headless Chromium through the browser tests' DevTools client, and the page hooks that stamp
// the game's own moments and time its frame loop with the page's Performance API.
import { PHONE, launch } from "../../tests/web/cdp.mjs";
import { serveStatic as serve } from "../../tests/web/static.mjs";

export { PHONE, launch, serve };

// Runs in the page before its own scripts. window.tsubaroBench gets:
//   stamps: performance.now() when the first frame was reported and when each scene came up;
//   frames: each animation-frame callback's start (the frame's timestamp) and its CPU time,
//           which is the game's whole frame: input, the engine step, the draw calls, present.
export function pageHooks() {
  const bench = (window.tsubaroBench = { stamps: {}, starts: [], cpu: [] });
  let module;
  const watch = (m) => {
    let scene, frame;
    Object.defineProperty(m, "tsubaroScene", {
      configurable: true,
      get: () => scene,
      set: (v) => {
        scene = v;
        if (!(v in bench.stamps)) bench.stamps[v] = performance.now();
      },
    });
    Object.defineProperty(m, "tsubaroFrame", {
      configurable: true,
      get: () => frame,
      set: (v) => {
        frame = v;
        if (!("firstFrame" in bench.stamps)) bench.stamps.firstFrame = performance.now();
      },
    });
  };
  Object.defineProperty(window, "Module", {
    configurable: true,
    get: () => module,
    set: (v) => {
      module = v;
      if (v && typeof v === "object") watch(v);
    },
  });
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) =>
    raf((ts) => {
      const t0 = performance.now();
      try {
        cb(ts);
      } finally {
        if (bench.recording) {
          bench.starts.push(ts);
          bench.cpu.push(performance.now() - t0);
        }
      }
    });
}

export function stats(values) {
  const a = [...values].sort((x, y) => x - y);
  const at = (q) => a[Math.min(a.length - 1, Math.floor(q * (a.length - 1)))];
  return { n: a.length, min: a[0], median: at(0.5), p95: at(0.95), p99: at(0.99), max: a[a.length - 1] };
}

export const ms = (v) => `${v.toFixed(1)} ms`;
