// The browser killed while the game plays: Chromium is started on one profile, the game plays a
// burst and is sent to the background (which saves the board), and once IndexedDB holds every
// write (acknowledged) it plays another and the browser's whole process group gets SIGKILL at a
// random moment up to 8 s later. The next start must find the last acknowledged state (the second
// burst's, when its copy was done before the kill) or the one after it, never an older one. Busy
// loops load every core meanwhile.
//   node kill-loop.mjs [KILLS] [SEED]     (default 10 kills, seed 1; SITE as for the browser tests)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { launch } from "./browser.mjs";
import { serve } from "../../web/serve.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.SITE || path.join(root, "build/web/site");
const kills = Number(process.argv[2] || 10);
let seed = Number(process.argv[3] || 1);
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const LONG = 120000;

const load = [];
for (let i = 0; i < os.cpus().length; i++) load.push(spawn(process.execPath, ["-e", "for (;;) {}"], { stdio: "ignore" }));
const server = await serve(site, { port: 0 });
const base = `http://127.0.0.1:${server.address().port}/?seed=7&date=2026-12-23`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "glimmerfold-kill-loop-"));

// What must survive: the profile's fields and which boards are saved.
const kept = (s) => JSON.stringify({ profile: s.profile, saved: s.saved });
async function open(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(base);
  await page.evaluate(() => window.glimmerfold.ready);
  await page.waitForFunction(() => window.glimmerfold.state().scene === "menu", { timeout: LONG, polling: 100 });
  return page;
}
const run = (page, lines) => page.evaluate((l) => {
  const r = window.glimmerfold.command(l);
  if (r.status !== 0) throw new Error(r.err);
  return window.glimmerfold.state();
}, lines);
// A burst of the largest group on the classic board, then the background (the board is saved).
async function burst(page) {
  let s = await page.evaluate(() => window.glimmerfold.state());
  if (s.scene !== "classic") s = await run(page, "press btnclassic\nwait 3");
  let best = null;
  const board = s.mode.board;
  for (let r = 0; r < board.length; r++) for (let c = 0; c < board[r].length; c++) {
    const v = board[r][c];
    if (v < 0 || v === 5) continue;
    const same = [[r + 1, c], [r - 1, c], [r, c + 1], [r, c - 1]].filter(([y, x]) => board[y]?.[x] === v).length;
    if (same && !best) best = [r, c];
  }
  if (!best) return run(page, "key 6\nwait 2");  // no group left: leave the finished board
  const tap = `cell ${best[0]} ${best[1]}\n`;
  return run(page, tap + "wait 0.5\n" + (s.profile.clickPattern ? "" : tap) + "wait 3\nbackground\nforeground\nwait 0.5");
}

let lost = 0;
const kind = { acknowledged: 0, later: 0 };
let acknowledged = null, later = null;
try {
  for (let i = 1; i <= kills; i++) {
    const browser = await launch({ profile });
    const page = await open(browser);
    const s = await page.evaluate(() => window.glimmerfold.state());
    if (acknowledged) {
      const now = kept(s);
      if (now === acknowledged) kind.acknowledged++;
      else if (now === later) kind.later++;
      else {
        lost++;
        console.log(`kill ${i - 1}: LOST what was acknowledged\n  acknowledged ${acknowledged}\n  found        ${now}`);
      }
    }
    if (s.dialogs.includes("GameDailyBonusLayer")) await run(page, "press btnitem\nwait 6");
    await burst(page);
    await page.waitForFunction(() => {
      const st = window.glimmerfold.store;
      return !st.syncing && st.copied === st.seq;
    }, { timeout: LONG, polling: 20 });
    acknowledged = kept(await page.evaluate(() => window.glimmerfold.state()));
    later = kept(await burst(page));
    const wait = Math.floor(random() * 8000);
    await new Promise((resolve) => setTimeout(resolve, wait));
    // Once its copy is done, the second burst is acknowledged too, and only it may be found.
    const secondAcknowledged = await page.evaluate(() => {
      const st = window.glimmerfold.store;
      return !st.syncing && st.copied === st.seq;
    });
    process.kill(-browser.process().pid, "SIGKILL");
    if (secondAcknowledged) acknowledged = later;
    await new Promise((resolve) => browser.process().once("exit", resolve).exitCode !== null && resolve());
    console.log(`kill ${i}: ${wait} ms after the second burst, ${secondAcknowledged ? "acknowledged" : "not yet acknowledged"}`);
  }
  const browser = await launch({ profile });
  const page = await open(browser);
  const now = kept(await page.evaluate(() => window.glimmerfold.state()));
  if (now === acknowledged) kind.acknowledged++;
  else if (now === later) kind.later++;
  else {
    lost++;
    console.log(`last kill: LOST what was acknowledged\n  acknowledged ${acknowledged}\n  found        ${now}`);
  }
  await browser.close();
} finally {
  for (const p of load) p.kill("SIGKILL");
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${kills} kills under load ${os.loadavg()[0].toFixed(1)}: ${lost} lost what was acknowledged; the next start found the acknowledged state ${kind.acknowledged} times, the state after it ${kind.later} times`);
process.exit(lost ? 1 : 0);
