// The web build's figures in Debian's Chromium, headless, on loopback: the download (gzip), the
// time from navigation to the first drawn frame, the frames of a 17-tile burst, the renderer's CPU
// while the menu stands still, and the peak WebAssembly memory. Prints one table (and JSON with
// --json). Usage: node bench/web_bench.mjs [--json]   (SITE=folder, default build/web/site;
// LOADS=5 cold loads, BURSTS=5, IDLE_SECONDS=20)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { launch } from "../tests/web/browser.mjs";
import { serve } from "../web/serve.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = process.env.SITE || path.join(root, "build/web/site");
const loads = Number(process.env.LOADS || 5), bursts = Number(process.env.BURSTS || 5);
const idleSeconds = Number(process.env.IDLE_SECONDS || 20);
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN; };
const quantile = (v, q) => { const s = [...v].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };

// The download: every file the page and its worker fetch, as a server would send them gzipped.
const files = fs.readdirSync(site).filter((f) => fs.statSync(path.join(site, f)).isFile());
let raw = 0, gz = 0;
const perFile = {};
for (const f of files) {
  const b = fs.readFileSync(path.join(site, f));
  const g = zlib.gzipSync(b, { level: 9 }).length;
  raw += b.length; gz += g;
  perFile[f] = { bytes: b.length, gzip: g };
}

const server = await serve(site, { port: 0 });
const base = `http://127.0.0.1:${server.address().port}/?seed=7&date=2026-12-23`;
const browser = await launch();

async function open(viewport = PHONE, query = "") {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(base + query);
  await page.evaluate(() => window.glimmerfold.ready);
  return { context, page };
}
const cmd = async (page, lines) => {
  const r = await page.evaluate((l) => window.glimmerfold.command(l), lines);
  if (r.status) throw new Error(r.err);
};

// Cold loads, each in a fresh context (no cache, no service worker yet).
const firstFrame = [], mainAt = [], menuAt = [];
for (let i = 0; i < loads; i++) {
  const { context, page } = await open();
  await page.waitForFunction(() => performance.getEntriesByName("glimmerfold-menu").length > 0, { timeout: 60000, polling: 50 });
  const m = await page.evaluate(() => Object.fromEntries(["glimmerfold-main", "glimmerfold-first-frame", "glimmerfold-menu"].map((n) => [n, performance.getEntriesByName(n)[0].startTime])));
  mainAt.push(m["glimmerfold-main"]); firstFrame.push(m["glimmerfold-first-frame"]); menuAt.push(m["glimmerfold-menu"]);
  await context.close();
}

// Bursts of 17 tiles on the classic board, with real touches; every step's wall time in the page.
const { context, page } = await open();
await cmd(page, "wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3");
const stepMs = [];
for (let i = 0; i < bursts; i++) {
  await page.evaluate(() => window.Module._gf_web_bench_lay17());
  await page.waitForFunction(() => !window.Module._gf_web_bench_running(), { timeout: 60000, polling: "raf" });
  await cmd(page, "frames 2");
  const p = await page.evaluate(() => window.glimmerfold.where("cell 0 0"));
  await page.evaluate(() => window.Module.ccall("gf_web_step_times", "string", ["number"], [1]));
  await page.touchscreen.tap(p.x, p.y);
  await page.waitForFunction(() => window.Module._gf_web_bench_running(), { timeout: 60000, polling: "raf" }).catch(() => {});
  // a game that selects first needs the second touch
  const sel = await page.evaluate(() => window.glimmerfold.state().mode.pending.length);
  if (sel) await page.touchscreen.tap(p.x, p.y);
  await page.waitForFunction(() => window.Module._gf_web_bench_running(), { timeout: 60000, polling: "raf" });
  await page.waitForFunction(() => !window.Module._gf_web_bench_running(), { timeout: 60000, polling: "raf" });
  stepMs.push(...JSON.parse(await page.evaluate(() => window.Module.ccall("gf_web_step_times", "string", ["number"], [0]))));
}
const heapBytes = await page.evaluate(() => window.Module.HEAP8.length);
await context.close();

// The menu standing still (the daily bonus taken): the CPU of Chromium's renderer and GPU
// processes over the interval, and the frames the game drew meanwhile.
let menu = await open();
await cmd(menu.page, "wait 5\npress btnitem\nwait 8");
const procs = () => {
  const out = { renderer: 0, gpu: 0 };
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    let cmdline, stat;
    try {
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch { continue; }
    if (!cmdline.includes("glimmerfold-chromium-")) continue;
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ticks = Number(f[11]) + Number(f[12]);
    if (cmdline.includes("--type=renderer")) out.renderer += ticks;
    else if (cmdline.includes("--type=gpu-process")) out.gpu += ticks;
  }
  return out;
};
async function still() {
  const scene = (await menu.page.evaluate(() => window.glimmerfold.state())).scene;
  const drawn0 = await menu.page.evaluate(() => window.Module._gf_web_frames_drawn());
  const t0 = procs(), w0 = Date.now();
  await new Promise((r) => setTimeout(r, idleSeconds * 1000));
  const t1 = procs(), wall = (Date.now() - w0) / 1000;
  const drawn = (await menu.page.evaluate(() => window.Module._gf_web_frames_drawn())) - drawn0;
  const hz = 100;  // USER_HZ on Linux
  return { scene, drawn, renderer: ((t1.renderer - t0.renderer) / hz / wall) * 100, gpu: ((t1.gpu - t0.gpu) / hz / wall) * 100 };
}
const idle = await still();
await menu.context.close();
// The same page without sound (?quiet: SDL's silent audio driver), for what the mixing costs:
// the browser's audio callback runs on the page's main thread.
menu = await open(PHONE, "&quiet");
await cmd(menu.page, "wait 5\npress btnitem\nwait 8");
const quiet = await still();
await menu.context.close();
await browser.close();
server.close();

const fig = {
  downloadGzipBytes: gz, downloadBytes: raw, files: perFile,
  navigationToMainMs: median(mainAt), navigationToFirstFrameMs: median(firstFrame), navigationToMenuMs: median(menuAt),
  firstFrameMsEach: firstFrame, burstFrameMedianMs: median(stepMs), burstFrameP90Ms: quantile(stepMs, 0.9),
  burstFrameMaxMs: Math.max(...stepMs), burstFrames: stepMs.length, menuIdleRendererPercent: idle.renderer,
  menuIdleGpuPercent: idle.gpu, idleScene: idle.scene, idleFramesDrawn: idle.drawn, menuIdleSilentRendererPercent: quiet.renderer, peakWasmHeapBytes: heapBytes,
};
if (process.argv.includes("--json")) {
  console.log(JSON.stringify(fig, null, 2));
} else {
  const mb = (b) => (b / 1048576).toFixed(2) + " MiB";
  const row = (name, value, target, ok) => console.log(`| ${name} | ${value} | ${target} | ${ok === undefined ? "" : ok ? "yes" : "NO"} |`);
  console.log("| web figure (headless Chromium, loopback) | value | target | met |\n|---|---|---|---|");
  row("download, gzip (all files)", `${mb(gz)} (${mb(raw)} raw)`, "≤ 4 MB", gz <= 4e6);
  for (const f of ["glimmerfold.wasm", "glimmerfold.data", "glimmerfold.js"]) if (perFile[f]) row(`  ${f}, gzip`, `${mb(perFile[f].gzip)} (${mb(perFile[f].bytes)} raw)`, "", undefined);
  row(`navigation to main(), median of ${loads} cold loads`, `${median(mainAt).toFixed(0)} ms`, "", undefined);
  row(`navigation to the first drawn frame, median of ${loads}`, `${median(firstFrame).toFixed(0)} ms`, "≤ 300 ms", median(firstFrame) <= 300);
  row("navigation to the menu", `${median(menuAt).toFixed(0)} ms`, "", undefined);
  row(`17-tile burst frame, median of ${stepMs.length} frames (390 × 844 at ×3)`, `${median(stepMs).toFixed(2)} ms (p90 ${quantile(stepMs, 0.9).toFixed(2)}, max ${Math.max(...stepMs).toFixed(2)})`, "≤ 6 ms", median(stepMs) <= 6);
  row(`renderer process, menu still ${idleSeconds} s`, `${idle.renderer.toFixed(2)} % of a core (GPU process ${idle.gpu.toFixed(2)} %; ${idle.drawn} frames drawn, on the ${idle.scene})`, "≤ 1 %", idle.renderer <= 1);
  row(`  the same without sound (?quiet)`, `${quiet.renderer.toFixed(2)} % (GPU process ${quiet.gpu.toFixed(2)} %; ${quiet.drawn} frames drawn)`, "", undefined);
  row("peak WebAssembly memory (after the bursts)", mb(heapBytes), "", undefined);
}
