// A small static web server for the web build: serves a folder on HOST:PORT (default
// 127.0.0.1:8080; PORT=0 picks a free port), with the types a browser needs for WebAssembly and
// the manifest, and no caching headers of its own (the service worker decides what is kept).
// Usage: node web/serve.mjs FOLDER    Prints "serving http://HOST:PORT/" once it listens.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".json": "application/json", ".webmanifest": "application/manifest+json",
};

export function serve(root, { host = "127.0.0.1", port = 8080 } = {}) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    // Only files inside the folder: the resolved path must stay under it.
    const file = path.resolve(base, "." + path.posix.normalize(name));
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      res.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": st.size,
        "Cache-Control": "no-cache",
      });
      if (req.method === "HEAD") res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2];
  if (!root) {
    console.error("usage: node serve.mjs FOLDER");
    process.exit(2);
  }
  const host = process.env.HOST || "127.0.0.1";
  const port = process.env.PORT === undefined ? 8080 : Number(process.env.PORT);
  serve(root, { host, port }).then((s) => {
    const a = s.address();
    console.log(`serving http://${a.family === "IPv6" ? `[${a.address}]` : a.address}:${a.port}/`);
  }, (e) => {
    console.error(`serve.mjs: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
