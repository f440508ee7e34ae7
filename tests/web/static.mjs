// A loopback static server for the web build, on a free port: the page without the service.
import { spawn } from "node:child_process";

export function serveStatic(dir) {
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
