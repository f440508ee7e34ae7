// What the browser tests share: a real tsubaro-service on a free loopback port serving the web
// build at /play/ (as a player's service does), its admin command, and Debian's Chromium.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, sleep } from "./cdp.mjs";

export { sleep };

const started = Date.now();
export const say = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);

// Starts `tsubaro-service serve --web-root WEBROOT` in a data folder of its own; resolves once
// it has written client.json (its address). `extra` are more serve options.
export async function startService({ binary, webRoot, extra = [] }) {
  const dir = mkdtempSync(path.join(os.tmpdir(), "tsubaro-web-service-"));
  const child = spawn(binary, ["serve", "--data-dir", dir, "--listen", "127.0.0.1:0",
    "--plain-http", "--web-root", webRoot, "--log", "stderr", ...extra],
    { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  let exited = null;
  child.on("exit", (code) => (exited = code));
  const clientFile = path.join(dir, "client.json");
  for (let i = 0; i < 600 && !existsSync(clientFile) && exited === null; i++) await sleep(50);
  if (!existsSync(clientFile)) {
    child.kill("SIGKILL");
    throw new Error(`tsubaro-service wrote no client.json (exit ${exited}): ${log.slice(-800)}`);
  }
  const client = JSON.parse(readFileSync(clientFile, "utf8"));
  const origin = new URL(client.url_root).origin;
  return {
    origin,
    play: `${origin}/play/`,
    dir,
    log: () => log,
    admin: (...args) => execFileSync(binary, ["admin", "--data-dir", dir, ...args], { encoding: "utf8" }),
    async stop() {
      if (exited === null) {
        child.kill("SIGTERM");
        for (let i = 0; i < 100 && exited === null; i++) await sleep(50);
        if (exited === null) child.kill("SIGKILL");
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Chromium, headless; `args` are more flags.
export function launchBrowser(args = []) {
  return launch({ args });
}
