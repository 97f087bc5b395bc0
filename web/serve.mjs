// A small static web server for the web build: serves a folder on HOST:PORT (default
// 127.0.0.1:8080; PORT=0 picks a free port), with the types a browser needs for WebAssembly and
// the manifest. A file with a precompressed copy beside it (FILE.br, FILE.gz, made by
// web/compress.mjs at build time) is sent as that copy to a browser that accepts it. Every
// response is revalidated (no-cache) against its ETag and Last-Modified, so an unchanged file
// costs a 304 (the service worker decides what is kept offline).
// Usage: node web/serve.mjs FOLDER    Prints "serving http://HOST:PORT/" once it listens.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".json": "application/json", ".webmanifest": "application/manifest+json",
};
// The precompressed copies, best first, by the suffix web/compress.mjs gives them.
const ENCODINGS = [["br", ".br"], ["gzip", ".gz"]];
const { O_RDONLY, O_NOFOLLOW, O_NONBLOCK } = fs.constants;

// The encodings a request's Accept-Encoding allows (a q of 0 refuses one).
function accepted(header) {
  const ok = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) ok.add(name);
  }
  return ok;
}

function inside(base, file) {
  return file === base || file.startsWith(base + path.sep);
}

// Opens a regular file without following a symbolic link at its end and without waiting on a
// FIFO; null when it is not there or not a regular file.
async function openFile(file) {
  let handle;
  try {
    handle = await fs.promises.open(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const st = await handle.stat();
    if (st.isFile()) return { handle, st };
  } catch (e) {
    if (e.code !== "ENOENT" && e.code !== "ENOTDIR" && e.code !== "ELOOP") {
      await handle?.close().catch(() => {});
      throw e;
    }
  }
  await handle?.close().catch(() => {});
  return null;
}

function notModified(req, etag, mtime) {
  const match = req.headers["if-none-match"];
  if (match !== undefined) {
    return match.trim() === "*" || match.split(",").some((t) => t.trim().replace(/^W\//, "") === etag);
  }
  const since = Date.parse(req.headers["if-modified-since"] || "");
  return !Number.isNaN(since) && Math.floor(mtime / 1000) * 1000 <= since;
}

function fail(res, status, text) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "X-Content-Type-Options": "nosniff" }).end(text + "\n");
}

async function answer(base, req, res) {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { Allow: "GET, HEAD" }).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, "http://x").pathname);
  } catch {
    return fail(res, 400, "bad request");
  }
  if (name.includes("\0")) return fail(res, 400, "bad request");
  if (name.endsWith("/")) name += "index.html";
  // Only files inside the folder: the path as written, and the file it leads to through any
  // symbolic links, must both stay under it.
  const wanted = path.resolve(base, "." + path.posix.normalize(name));
  if (!inside(base, wanted)) return fail(res, 404, "not found");
  let file;
  try {
    file = await fs.promises.realpath(wanted);
  } catch (e) {
    if (e.code === "ENOENT" || e.code === "ENOTDIR" || e.code === "ELOOP") return fail(res, 404, "not found");
    throw e;
  }
  if (!inside(base, file)) return fail(res, 404, "not found");

  const type = TYPES[path.extname(file)] || "application/octet-stream";
  const headers = { "Content-Type": type, "Cache-Control": "no-cache", "X-Content-Type-Options": "nosniff" };
  const allowed = accepted(req.headers["accept-encoding"]);
  let opened = null, encoding = null;
  for (const [coding, suffix] of ENCODINGS) {
    if (!allowed.has(coding)) continue;
    opened = await openFile(file + suffix).catch(() => null);  // an unreadable copy: the file itself
    if (opened) {
      encoding = coding;
      break;
    }
  }
  const plain = await openFile(file).catch((e) => {
    if (e.code === "EACCES" || e.code === "EPERM") return "forbidden";
    throw e;
  });
  if (!plain || plain === "forbidden") {
    await opened?.handle.close();
    return plain ? fail(res, 403, "forbidden") : fail(res, 404, "not found");
  }
  // A copy older than its file is stale: the file itself is sent.
  if (opened && opened.st.mtimeMs < plain.st.mtimeMs) {
    await opened.handle.close();
    opened = encoding = null;
  }
  if (opened) await plain.handle.close();
  else opened = plain;
  if (ENCODINGS.some(([, suffix]) => fs.existsSync(file + suffix))) headers.Vary = "Accept-Encoding";
  if (encoding) headers["Content-Encoding"] = encoding;

  const { handle, st } = opened;
  const etag = `"${st.size.toString(16)}-${Math.floor(plain.st.mtimeMs).toString(16)}${encoding ? "-" + encoding : ""}"`;
  headers.ETag = etag;
  headers["Last-Modified"] = new Date(plain.st.mtimeMs).toUTCString();
  if (notModified(req, etag, plain.st.mtimeMs)) {
    await handle.close();
    delete headers["Content-Type"];
    res.writeHead(304, headers).end();
    return;
  }
  headers["Content-Length"] = st.size;
  if (req.method === "HEAD") {
    await handle.close();
    res.writeHead(200, headers).end();
    return;
  }
  res.writeHead(200, headers);
  // The file stays open while it is sent: deleting or replacing it meanwhile changes nothing.
  const stream = handle.createReadStream({ start: 0, end: Math.max(0, st.size - 1) });
  stream.on("error", () => res.destroy());
  res.on("close", () => stream.destroy());
  if (st.size === 0) {
    stream.destroy();
    res.end();
  } else {
    stream.pipe(res);
  }
}

export function serve(root, { host = "127.0.0.1", port = 8080 } = {}) {
  let base;
  try {
    base = fs.realpathSync(root);
    if (!fs.statSync(base).isDirectory()) throw new Error(`${root} is not a folder`);
  } catch (e) {
    return Promise.reject(new Error(e.code === "ENOENT" ? `no folder ${root}` : e.message));
  }
  const server = http.createServer((req, res) => {
    answer(base, req, res).catch((e) => {
      console.error(`serve.mjs: ${req.method} ${JSON.stringify(req.url)}: ${e.message}`);
      fail(res, 500, "cannot read the file");
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

// PORT as given: a whole number from 0 to 65535 (0 picks a free port); unset means 8080.
export function parsePort(text) {
  if (text === undefined) return 8080;
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) > 65535) return null;
  return Number(text);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2];
  if (!root) {
    console.error("usage: node serve.mjs FOLDER");
    process.exit(2);
  }
  const host = process.env.HOST || "127.0.0.1";
  const port = parsePort(process.env.PORT);
  if (port === null) {
    console.error(`serve.mjs: PORT must be a number from 0 to 65535, not ${JSON.stringify(process.env.PORT)}`);
    process.exit(2);
  }
  serve(root, { host, port }).then((s) => {
    const a = s.address();
    console.log(`serving http://${a.family === "IPv6" ? `[${a.address}]` : a.address}:${a.port}/`);
  }, (e) => {
    console.error(`serve.mjs: cannot serve ${root} on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
