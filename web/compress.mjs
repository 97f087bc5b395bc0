// Writes the precompressed copies the page server sends (web/serve.mjs): FILE.br and FILE.gz
// beside every file of the site that compresses (not the PNGs, which are compressed already),
// each kept only when it is smaller. Copies of files that are gone or changed are made again.
// Usage: node web/compress.mjs SITE
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".css", ".wasm", ".data", ".json", ".webmanifest", ".svg", ".txt"]);
const COPIES = [
  [".br", (data) => zlib.brotliCompressSync(data, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } })],
  [".gz", (data) => zlib.gzipSync(data, { level: 9 })],
];

const site = process.argv[2];
if (!site) {
  console.error("usage: node compress.mjs SITE");
  process.exit(2);
}
let saved = 0;
for (const name of fs.readdirSync(site)) {
  const file = path.join(site, name);
  const copyOf = COPIES.find(([suffix]) => name.endsWith(suffix));
  if (copyOf) {
    // A copy whose file is gone goes too.
    if (!fs.existsSync(file.slice(0, -copyOf[0].length))) fs.rmSync(file);
    continue;
  }
  const st = fs.statSync(file);
  if (!st.isFile() || !COMPRESSIBLE.has(path.extname(name))) continue;
  let data = null;
  for (const [suffix, compress] of COPIES) {
    const copy = file + suffix;
    const old = fs.statSync(copy, { throwIfNoEntry: false });
    if (old && old.mtimeMs >= st.mtimeMs) continue;
    data ??= fs.readFileSync(file);
    const packed = compress(data);
    if (packed.length < data.length) {
      fs.writeFileSync(copy + ".tmp", packed);
      fs.renameSync(copy + ".tmp", copy);
      saved += data.length - packed.length;
    } else if (old) {
      fs.rmSync(copy);
    }
  }
}
if (saved) console.log(`compress.mjs: ${(saved / 1e6).toFixed(2)} MB less to send`);
