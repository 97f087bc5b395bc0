// The page server (web/serve.mjs) on a small site of its own: bad requests are each answered
// and the server goes on serving; the precompressed copies, revalidation, and a bad folder or
// port at the start.
//   node --test serve.test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { spawnSync, execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { serve } from "../../web/serve.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const serveScript = path.join(root, "web/serve.mjs");
const PAGE = "<!doctype html><title>a page</title>" + "<p>glimmer</p>".repeat(200);

let dir, site, server, port;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "glimmerfold-serve-"));
  site = path.join(dir, "site");
  fs.mkdirSync(path.join(site, "sub"), { recursive: true });
  fs.writeFileSync(path.join(site, "index.html"), PAGE);
  fs.writeFileSync(path.join(site, "game.js"), "console.log(1);\n".repeat(500));
  fs.writeFileSync(path.join(dir, "secret.txt"), "outside the site\n");
  fs.symlinkSync(path.join(dir, "secret.txt"), path.join(site, "link-out.txt"));
  fs.symlinkSync(dir, path.join(site, "dir-out"));
  fs.symlinkSync("index.html", path.join(site, "link-in.html"));
  execFileSync("mkfifo", [path.join(site, "pipe.js")]);
  fs.writeFileSync(path.join(site, "locked.js"), "nobody may read this\n");
  fs.chmodSync(path.join(site, "locked.js"), 0);
  execFileSync("node", [path.join(root, "web/compress.mjs"), site]);
  server = await serve(site, { port: 0 });
  port = server.address().port;
});
after(() => {
  server?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// One request written byte for byte (so that paths reach the server as they are, unmended by a
// client), the answer parsed: status, headers (lower case) and body.
function request(target, headers = {}, method = "GET") {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("error", reject);
    socket.on("close", () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf("\r\n\r\n");
      if (split < 0) return resolve({ status: 0, headers: {}, body: all });
      const [statusLine, ...lines] = all.subarray(0, split).toString("latin1").split("\r\n");
      const h = {};
      for (const l of lines) {
        const i = l.indexOf(":");
        h[l.slice(0, i).trim().toLowerCase()] = l.slice(i + 1).trim();
      }
      resolve({ status: Number(statusLine.split(" ")[1]), headers: h, body: all.subarray(split + 4) });
    });
    const extra = Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join("");
    socket.write(Buffer.concat([Buffer.from(`${method} `), Buffer.from(target, "latin1"),
      Buffer.from(` HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${extra}\r\n`)]));
  });
}

async function stillServes() {
  const r = await request("/index.html");
  assert.equal(r.status, 200);
  assert.equal(r.body.toString(), PAGE);
}

test("bad requests are each answered, nothing outside the site is sent, and the server goes on", async () => {
  const root = process.getuid?.() === 0;
  const cases = [
    ["%00 after the name", "/index.html%00", 400],
    ["%00 inside the name", "/ind%00ex.html", 400],
    ["a NUL byte as it is", "/index.html\0", 400],
    ["dot-dot out of the site", "/../secret.txt", 404],
    ["encoded dot-dot", "/%2e%2e/secret.txt", 404],
    ["encoded slashes and dot-dot", "/..%2f..%2fsecret.txt", 404],
    ["a symbolic link to a file outside", "/link-out.txt", 404],
    ["through a symbolic link to a folder outside", "/dir-out/secret.txt", 404],
    ["a symbolic link inside the site", "/link-in.html", 200],
    ["a missing file", "/nothing.js", 404],
    ["a folder", "/sub", 404],
    ["a path through a file", "/index.html/x", 404],
    ["a FIFO", "/pipe.js", 404],
    ["bad percent-encoding", "/%E0%A4%A", 400],
    // root reads any file: then the file is simply sent
    ["a file the server may not read", "/locked.js", root ? 200 : 403],
  ];
  for (const [what, target, status] of cases) {
    const r = await request(target);
    assert.equal(r.status, status, `${what}: ${target}`);
    assert.doesNotMatch(r.body.toString(), /outside the site/, what);
    await stillServes();
  }
  assert.equal((await request("/index.html", {}, "POST")).status, 405);
  await stillServes();
});

test("a file deleted while it is sent arrives whole, and the server goes on", async () => {
  const big = path.join(site, "big.data");
  const data = Buffer.alloc(8 << 20, 7);
  fs.writeFileSync(big, data);
  const body = await new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    const chunks = [];
    let deleted = false;
    socket.on("data", (c) => {
      chunks.push(c);
      if (!deleted) {
        deleted = true;
        fs.rmSync(big);
      }
    });
    socket.on("error", reject);
    socket.on("close", () => {
      const all = Buffer.concat(chunks);
      resolve(all.subarray(all.indexOf("\r\n\r\n") + 4));
    });
    socket.write("GET /big.data HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  });
  assert.equal(body.length, data.length);
  assert.equal((await request("/big.data")).status, 404);
  await stillServes();
});

test("the precompressed copies go to a browser that takes them, with their encoding", async () => {
  const plain = fs.readFileSync(path.join(site, "game.js"));
  const cases = [
    ["gzip, deflate, br", "br", (b) => zlib.brotliDecompressSync(b)],
    ["gzip", "gzip", (b) => zlib.gunzipSync(b)],
    ["br;q=0, gzip", "gzip", (b) => zlib.gunzipSync(b)],
    ["identity", undefined, (b) => b],
    [undefined, undefined, (b) => b],
  ];
  for (const [accept, encoding, decode] of cases) {
    const r = await request("/game.js", accept === undefined ? {} : { "Accept-Encoding": accept });
    assert.equal(r.status, 200, String(accept));
    assert.equal(r.headers["content-encoding"], encoding, String(accept));
    assert.equal(r.headers.vary, "Accept-Encoding");
    assert.equal(r.headers["content-type"], "text/javascript; charset=utf-8");
    assert.equal(r.headers["x-content-type-options"], "nosniff");
    assert.equal(Number(r.headers["content-length"]), r.body.length);
    assert.deepEqual(decode(r.body), plain, String(accept));
  }
  // A copy older than its file is not sent.
  const copy = path.join(site, "game.js.br");
  const past = new Date(Date.now() - 3600e3);
  fs.utimesSync(copy, past, past);
  const r = await request("/game.js", { "Accept-Encoding": "br" });
  assert.equal(r.headers["content-encoding"], undefined);
  assert.deepEqual(r.body, plain);
});

test("an unchanged file is answered 304 against its ETag or its date; a changed one is sent", async () => {
  for (const accept of ["br", "identity"]) {
    const first = await request("/index.html", { "Accept-Encoding": accept });
    const { etag } = first.headers;
    assert.ok(etag && first.headers["last-modified"], accept);
    const cases = [
      [{ "If-None-Match": etag }, 304],
      [{ "If-None-Match": `"other", ${etag}` }, 304],
      [{ "If-None-Match": '"other"' }, 200],
      [{ "If-Modified-Since": first.headers["last-modified"] }, 304],
      [{ "If-Modified-Since": new Date(Date.parse(first.headers["last-modified"]) - 5000).toUTCString() }, 200],
      // the ETag wins over the date
      [{ "If-None-Match": '"other"', "If-Modified-Since": first.headers["last-modified"] }, 200],
    ];
    for (const [headers, status] of cases) {
      const r = await request("/index.html", { "Accept-Encoding": accept, ...headers });
      assert.equal(r.status, status, `${accept} ${JSON.stringify(headers)}`);
      if (status === 304) assert.equal(r.body.length, 0);
    }
  }
  const { etag } = (await request("/index.html")).headers;
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(path.join(site, "index.html"), later, later);
  assert.equal((await request("/index.html", { "If-None-Match": etag })).status, 200);
});

test("the command refuses a missing folder or a bad PORT in one line", () => {
  const cases = [
    ["a missing folder", [path.join(dir, "no-such-site")], {}, 1, /no folder/],
    ["a file for a folder", [path.join(site, "index.html")], {}, 1, /not a folder/],
    ["PORT empty", [site], { PORT: "" }, 2, /PORT must be a number/],
    ["PORT not a number", [site], { PORT: "80a" }, 2, /PORT must be a number/],
    ["PORT too large", [site], { PORT: "70000" }, 2, /PORT must be a number/],
    ["no folder given", [], {}, 2, /usage/],
  ];
  for (const [what, args, env, status, message] of cases) {
    const r = spawnSync("node", [serveScript, ...args], { env: { ...process.env, ...env }, encoding: "utf8", timeout: 20000 });
    assert.equal(r.status, status, `${what}: ${r.stderr}`);
    assert.match(r.stderr, message, what);
    assert.equal(r.stderr.trim().split("\n").length, 1, `${what}: ${r.stderr}`);
  }
});
