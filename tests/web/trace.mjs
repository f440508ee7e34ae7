// The browser build computes the same duel as the desktop build: for each seed, the page runs
// the headless perfect autoplay and hands out its trace, which must be byte for byte the
// trace of `tsubaro --headless --autoplay perfect --seed S --max-turns T --trace F`.
// The page is served by a real tsubaro-service at /play/, as players get it.
//   node tests/web/trace.mjs [build/web] [desktop tsubaro] [seeds, comma separated] [turns]
//     [tsubaro-service]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchBrowser, say, startService } from "./service.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const desktop = path.resolve(process.argv[3] || "build/debug/app/tsubaro");
const seeds = (process.argv[4] || "1,2,3").split(",").map(Number);
const turns = +(process.argv[5] || 20);
const serviceBinary = path.resolve(process.argv[6] || "build/debug/service/tsubaro-service");

function desktopTrace(seed, scratch) {
  const file = path.join(scratch, `desktop-${seed}.jsonl`);
  execFileSync(desktop, ["--headless", "--autoplay", "perfect", "--seed", String(seed),
    "--max-turns", String(turns), "--trace", file, "--data-dir", path.join(scratch, `d${seed}`)],
    { stdio: ["ignore", "pipe", "inherit"] });
  return readFileSync(file, "utf8");
}

async function webTrace(browser, play, seed) {
  const page = await browser.newPage();
  const q = new URLSearchParams({ headless: "", autoplay: "perfect", seed: String(seed),
    "max-turns": String(turns), trace: "/run/trace.jsonl", "data-dir": `/run/d${seed}` });
  await page.goto(`${play}?${q}`);
  await page.waitForFunction(() => window.Module && Module.tsubaroExit !== undefined,
    { timeout: 120000, polling: 100 });
  const result = await page.evaluate(() => ({
    code: Module.tsubaroExit,
    lines: Module.tsubaroLines.slice(),
    trace: Module.tsubaroExit === 0 ? new TextDecoder().decode(FS.readFile("/run/trace.jsonl")) : "",
  }));
  await page.close();
  return result;
}

function firstDifference(a, b) {
  const la = a.split("\n"), lb = b.split("\n");
  for (let i = 0; i < Math.max(la.length, lb.length); i++)
    if (la[i] !== lb[i]) return `line ${i + 1}:\n  desktop: ${la[i]}\n  browser: ${lb[i]}`;
  return "none";
}

const scratch = mkdtempSync(path.join(os.tmpdir(), "tsubaro-trace-"));
let service, browser;
let failed = false;
try {
  service = await startService({ binary: serviceBinary, webRoot: root });
  browser = await launchBrowser();
  for (const seed of seeds) {
    const want = desktopTrace(seed, scratch);
    const t = Date.now();
    const got = await webTrace(browser, service.play, seed);
    const same = got.code === 0 && got.trace === want;
    say(`seed ${seed}: ${want.split("\n").length - 1} lines, browser run ${Date.now() - t} ms, ` +
      `exit ${got.code}, ${same ? "the same bytes" : "DIFFERENT"} (${got.lines.join(" / ")})`);
    if (!same) {
      failed = true;
      say(`first difference: ${firstDifference(want, got.trace)}`);
    }
  }
} catch (e) {
  failed = true;
  say(`FAILED: ${e.message}`);
} finally {
  if (browser) await browser.close();
  if (service) await service.stop();
  rmSync(scratch, { recursive: true, force: true });
}
say(failed ? "trace test failed" : "trace test passed");
process.exit(failed ? 1 : 0);
