// The browser build's requests go through the page's fetch, to its own origin, and reach a real
// tsubaro-service: a loopback server of our own serves the page and hands /svc/ on to the
// service (until the service serves the page itself), with the service's client.json.
//   node tests/web/online.mjs [build/web] [tsubaro-service]
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(process.argv[2] || "build/web");
const serviceBinary = path.resolve(process.argv[3] || "build/debug/service/tsubaro-service");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const started = Date.now();
const say = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".json": "application/json" };

const scratch = mkdtempSync(path.join(os.tmpdir(), "tsubaro-online-"));
const service = spawn(serviceBinary, ["serve", "--data-dir", scratch, "--listen", "127.0.0.1:0",
  "--plain-http", "--log", "stderr"], { stdio: ["ignore", "ignore", "pipe"] });
let serviceLog = "";
service.stderr.on("data", (d) => (serviceLog += d));

const asked = [];
let front, browser;
let failed = false;
try {
  const clientFile = path.join(scratch, "client.json");
  for (let i = 0; i < 200 && !existsSync(clientFile); i++) await new Promise((r) => setTimeout(r, 50));
  const client = JSON.parse(readFileSync(clientFile, "utf8"));
  const upstream = new URL(client.url_root);
  say(`service at ${upstream.origin}`);

  front = http.createServer((req, res) => {
    if (req.url.startsWith("/svc/")) {
      asked.push(req.method + " " + req.url);
      const up = http.request({ host: upstream.hostname, port: upstream.port, method: req.method,
        path: req.url.slice(4), headers: { ...req.headers, host: upstream.host } }, (ur) => {
        res.writeHead(ur.statusCode, ur.headers);
        ur.pipe(res);
      });
      up.on("error", () => { res.writeHead(502); res.end(); });
      req.pipe(up);
      return;
    }
    const name = new URL(req.url, "http://x").pathname.slice(1) || "index.html";
    if (name === "client.json") {
      const own = { ...client, url_root: `http://127.0.0.1:${front.address().port}/svc/` };
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(own));
      return;
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
    res.end(readFileSync(file));
  });
  await new Promise((r) => front.listen(0, "127.0.0.1", r));

  browser = await puppeteer.launch({ executablePath: chromium, headless: true,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"] });
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, isMobile: true, hasTouch: true });
  const answers = [];
  page.on("response", async (r) => {
    if (!r.url().includes("/svc/")) return;
    let said = "";
    if (r.status() >= 400) said = ` "${(await r.text().catch(() => "")).slice(0, 120)}"`;
    answers.push(`${r.status()} ${new URL(r.url()).pathname}${said}`);
  });
  await page.goto(`http://127.0.0.1:${front.address().port}/index.html`);
  await page.waitForFunction(() => window.Module && Module.tsubaroScene === "MainMenu", { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 3000));
  const online = await page.evaluate(() => Module.arguments.join(" "));
  say(`page arguments: ${online}`);
  say(`the page asked the service: ${answers.join(", ") || "nothing"}`);
  if (!online.includes("--online")) throw new Error("the page did not take the service keys");
  if (!answers.some((a) => a.startsWith("200 "))) throw new Error("no request was answered by the service");
  // The player-tag form is a POST: a body the service cannot read comes back as a 400.
  if (!answers.some((a) => a.includes("set_player_tag"))) throw new Error("the player tag was never sent");
  const refused = answers.filter((a) => !a.startsWith("2"));
  if (refused.length) throw new Error(`the service refused: ${refused.join(", ")}`);
} catch (e) {
  failed = true;
  say(`FAILED: ${e.message}`);
  say(`service log: ${serviceLog.slice(-800)}`);
} finally {
  if (browser) await browser.close();
  if (front) front.close();
  service.kill("SIGTERM");
  await new Promise((r) => setTimeout(r, 200));
  rmSync(scratch, { recursive: true, force: true });
}
say(failed ? "online test failed" : "online test passed");
process.exit(failed ? 1 : 0);
