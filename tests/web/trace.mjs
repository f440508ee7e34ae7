// The browser build computes the same duel as the desktop build: for each seed, the page runs
// the headless perfect autoplay and hands out its trace, which must be byte for byte the
// trace of `tsubaro --headless --autoplay perfect --seed S --max-turns T --trace F`.
//   node tests/web/trace.mjs [build/web] [desktop tsubaro] [seeds, comma separated] [turns]
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(process.argv[2] || "build/web");
const desktop = path.resolve(process.argv[3] || "build/debug/app/tsubaro");
const seeds = (process.argv[4] || "1,2,3").split(",").map(Number);
const turns = +(process.argv[5] || 20);
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const started = Date.now();
const say = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);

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

function desktopTrace(seed, scratch) {
  const file = path.join(scratch, `desktop-${seed}.jsonl`);
  execFileSync(desktop, ["--headless", "--autoplay", "perfect", "--seed", String(seed),
    "--max-turns", String(turns), "--trace", file, "--data-dir", path.join(scratch, `d${seed}`)],
    { stdio: ["ignore", "pipe", "inherit"] });
  return readFileSync(file, "utf8");
}

async function webTrace(browser, port, seed) {
  const page = await browser.newPage();
  const q = new URLSearchParams({ headless: "", autoplay: "perfect", seed: String(seed),
    "max-turns": String(turns), trace: "/run/trace.jsonl", "data-dir": `/run/d${seed}` });
  await page.goto(`http://127.0.0.1:${port}/index.html?${q}`);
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
const { server, port } = await serve(root);
let browser;
let failed = false;
try {
  browser = await puppeteer.launch({ executablePath: chromium, headless: true,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"] });
  for (const seed of seeds) {
    const want = desktopTrace(seed, scratch);
    const t = Date.now();
    const got = await webTrace(browser, port, seed);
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
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
say(failed ? "trace test failed" : "trace test passed");
process.exit(failed ? 1 : 0);
