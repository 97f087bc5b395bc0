// The web build played in Debian's Chromium, headless: real touches at a phone's size, the board
// drawn as the state says, the page hidden and reloaded, offline play through the service worker,
// a landscape window, a phone turned in play, every screen on the shapes players have, the
// browser's back button, a browser without IndexedDB and the store link.
//   node --test browser.test.mjs    (SITE=folder, default build/web/site; screenshots land in
//   build/web/test-screenshots)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch } from "./browser.mjs";
import { serve } from "../../web/serve.mjs";
import { readPng } from "./png.mjs";
import { spawn } from "node:child_process";
import os from "node:os";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.SITE || path.join(root, "build/web/site");
const shots = path.join(root, "build/web/test-screenshots");
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The same shape at one pixel per CSS pixel, for tests that step much game time (software WebGL
// draws every frame they step).
const PHONE_1X = { ...PHONE, deviceScaleFactor: 1 };
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: false, hasTouch: false };
// Conditions are waited for, never times; this only bounds a wait that would never end.
const LONG = 60000;

let server, browser, base;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  server = await serve(site, { port: 0 });
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A page in a browser context of its own (its own IndexedDB, local storage and service worker).
async function openGame(viewport, { query = "?seed=7&date=2026-12-23", beforeLoad } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport(viewport);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(base + query);
  await page.evaluate(() => window.glimmerfold.ready);
  return { context, page, errors };
}

// A test on a fresh game page: the page must have thrown nothing, and is closed afterwards.
function gameTest(name, viewport, options, body) {
  test(name, async () => {
    const { context, page, errors } = await openGame(viewport, options);
    try {
      await body(page, context);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

const state = (page) => page.evaluate(() => window.glimmerfold.state());
const where = (page, name) => page.evaluate((n) => window.glimmerfold.where(n), name);
async function command(page, lines) {
  const r = await page.evaluate((l) => window.glimmerfold.command(l), lines);
  assert.equal(r.status, 0, `commands failed: ${lines}\n${r.err}`);
  return r.out;
}
// Waits until the state line satisfies `check` (a function of the state, run in the page).
async function until(page, check, arg) {
  await page.waitForFunction(new Function("arg", `return (${check})(window.glimmerfold.state(), arg);`), { timeout: LONG, polling: 50 }, arg);
  return state(page);
}
// Waits until a widget can be touched: it is on the screen, touches are on, and it has been at
// rest for half a second of game time (dialogs drop into place; a moving button would be missed),
// or the game has slept that long on a still screen (no steps: nothing moves).
async function touchable(page, name) {
  const handle = await page.waitForFunction((n) => {
    let p;
    try { p = window.glimmerfold.where(n); } catch { return false; }
    const rest = window.__rest;
    if (!p.touchable || !rest || rest.x !== p.x || rest.y !== p.y) {
      window.__rest = { ...p, at: performance.now() };
      return false;
    }
    const still = p.frame === rest.frame && performance.now() - rest.at >= 500;
    return (p.frame - rest.frame >= 30 || still) && p;
  }, { timeout: LONG, polling: "raf" }, name);
  await page.evaluate(() => { delete window.__rest; });
  return handle.jsonValue();
}

function tiles(board) { return board.flat().filter((v) => v >= 0).length; }

// The largest group of one colour on the board: its cells as [row, col].
function largestGroup(board) {
  const rows = board.length, cols = board[0].length, seen = new Set();
  let best = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (board[r][c] < 0 || board[r][c] === 5 || seen.has(r * cols + c)) continue;
      const group = [], todo = [[r, c]];
      seen.add(r * cols + c);
      while (todo.length) {
        const [y, x] = todo.pop();
        group.push([y, x]);
        for (const [dy, dx] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          const ny = y + dy, nx = x + dx;
          if (ny < 0 || nx < 0 || ny >= rows || nx >= cols || seen.has(ny * cols + nx) || board[ny][nx] !== board[y][x]) continue;
          seen.add(ny * cols + nx);
          todo.push([ny, nx]);
        }
      }
      if (group.length > best.length) best = group;
    }
  }
  return best;
}

// The tile colour a pixel shows: 0 yellow, 1 purple, 2 blue, 3 green, 4 red (-1 for anything else).
function colourOf([r, g, b]) {
  const max = Math.max(r, g, b), min = Math.min(r, g, b);
  if (max < 120 || max - min < 80) return -1;
  let h;
  if (max === r) h = ((g - b) / (max - min)) * 60;
  else if (max === g) h = (2 + (b - r) / (max - min)) * 60;
  else h = (4 + (r - g) / (max - min)) * 60;
  h = (h + 360) % 360;
  if (h >= 30 && h < 75) return 0;
  if (h >= 255 && h < 320) return 1;
  if (h >= 190 && h < 255) return 2;
  if (h >= 75 && h < 170) return 3;
  if (h >= 320 || h < 30) return 4;
  return -1;
}

// Where where() puts each cell of the board in play, by row and column (run in the page).
function cellPoints() {
  const g = window.glimmerfold, mode = g.state().mode;
  return mode.board.map((row, r) => row.map((_, c) => g.where(`cell ${r} ${c}`)));
}

function insideWindow(r, viewport) {
  return r.left >= -0.5 && r.top >= -0.5 && r.left + r.width <= viewport.width + 0.5 && r.top + r.height <= viewport.height + 0.5;
}
function overlaps(a, b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}
// The board's rectangle in CSS pixels, from its corner cells.
async function boardRect(page, mode) {
  const low = (await where(page, "cell 0 0")).rect, high = (await where(page, `cell ${mode.rows - 1} ${mode.cols - 1}`)).rect;
  return { left: low.left, top: high.top, width: high.left + high.width - low.left, height: low.top + low.height - high.top };
}
// A touch (or click) just inside each edge of the board, at a cell of a group there, bursts or
// selects that group; the board is read again after each.
async function touchEachEdge(page, mode, viewport, screen) {
  const tap = (x, y) => (viewport.hasTouch ? page.touchscreen.tap(x, y) : page.mouse.click(x, y));
  for (const edge of ["bottom", "top", "left", "right"]) {
    let s = await until(page, (s) => s.mode.gameState === 0 && s.mode.pending.length === 0);
    const board = s.mode.board, rows = board.length, cols = board[0].length;
    const cells = [];
    for (let i = 0; i < (edge === "bottom" || edge === "top" ? cols : rows); i++)
      cells.push(edge === "bottom" ? [0, i] : edge === "top" ? [rows - 1, i] : edge === "left" ? [i, 0] : [i, cols - 1]);
    const group = (r, c) => { const g = largestGroupAt(board, r, c); return g.length >= 2 ? g : null; };
    const at = cells.find(([r, c]) => board[r][c] >= 0 && board[r][c] !== 5 && group(r, c));
    if (!at) continue;  // no group touches that edge now
    const cell = (await where(page, `cell ${at[0]} ${at[1]}`)).rect;
    const x = edge === "left" ? cell.left + 1 : edge === "right" ? cell.left + cell.width - 1 : cell.left + cell.width / 2;
    const y = edge === "top" ? cell.top + 1 : edge === "bottom" ? cell.top + cell.height - 1 : cell.top + cell.height / 2;
    const score = s.mode.committedScore;
    await tap(x, y);
    s = await until(page, (s, score) => s.mode.pending.length > 0 || s.mode.committedScore > score, score);
    const reached = s.mode.committedScore > score || s.mode.pending.some(([r, c]) => r === at[0] && c === at[1]);
    assert.ok(reached, `${screen}: a touch just inside the ${edge} edge at cell ${at} missed it`);
    if (s.mode.pending.length) await tap(x, y);  // the two-tap mode: burst it
  }
}
function largestGroupAt(board, r0, c0) {
  const rows = board.length, cols = board[0].length, kind = board[r0][c0], seen = new Set([r0 * cols + c0]), todo = [[r0, c0]], group = [];
  while (todo.length) {
    const [y, x] = todo.pop();
    group.push([y, x]);
    for (const [dy, dx] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const ny = y + dy, nx = x + dx;
      if (ny < 0 || nx < 0 || ny >= rows || nx >= cols || seen.has(ny * cols + nx) || board[ny][nx] !== kind) continue;
      seen.add(ny * cols + nx);
      todo.push([ny, nx]);
    }
  }
  return group;
}

// The cells that a screenshot does not show in the colour the state gives them, at the points
// cellPoints() named.
function misdrawn(png, board, points, scale) {
  const wrong = [];
  board.forEach((row, r) => row.forEach((kind, c) => {
    const q = points[r][c];
    const seen = colourOf(png.pixel(Math.round(q.x * scale), Math.round(q.y * scale)));
    if (seen !== kind) wrong.push(`cell ${r} ${c} at ${Math.round(q.x)}, ${Math.round(q.y)}: state ${kind}, drawn ${seen}`);
  }));
  return wrong;
}

async function screenshot(page, name) {
  const file = path.join(shots, name + ".png");
  await page.screenshot({ path: file });
  return readPng(fs.readFileSync(file));
}

gameTest("a phone plays with real touches: the daily bonus, the classic board as drawn, a burst", PHONE, {}, async (page) => {
  // The loading screen, then the menu under the daily bonus, in the page's own time.
  let s = await until(page, (s) => s.scene === "menu" && s.dialogs.includes("GameDailyBonusLayer"));
  const coins = s.profile.jinBi;
  await screenshot(page, "phone-dailybonus");
  let p = await touchable(page, "btnitem");
  await page.touchscreen.tap(p.x, p.y);
  s = await until(page, (s) => s.dialogs.length === 0);  // the stone breaks, the dialog closes
  assert.ok(s.profile.jinBi > coins, `coins ${coins} -> ${s.profile.jinBi}`);

  p = await touchable(page, "btnclassic");
  await page.touchscreen.tap(p.x, p.y);
  s = await until(page, (s) => s.scene === "classic" && s.mode && s.mode.gameState === 0);
  await command(page, "wait 1");  // the tiles have landed
  s = await state(page);

  // Every cell shows the colour the state gives it, at the point where() names.
  const png = await screenshot(page, "phone-classic");
  assert.deepEqual(misdrawn(png, s.mode.board, await page.evaluate(cellPoints), PHONE.deviceScaleFactor), []);

  // A touch on the largest group bursts it (a second touch when the first only selects it).
  const group = largestGroup(s.mode.board);
  assert.ok(group.length >= 2);
  const before = tiles(s.mode.board);
  p = await where(page, `cell ${group[0][0]} ${group[0][1]}`);
  await page.touchscreen.tap(p.x, p.y);
  s = await until(page, (s) => s.mode.pending.length > 0 || s.mode.committedScore > 0);
  if (s.mode.committedScore === 0) {
    assert.equal(s.mode.pending.length, group.length);
    await page.touchscreen.tap(p.x, p.y);
  }
  s = await until(page, (s, n) => s.mode.board.flat().filter((v) => v >= 0).length === n && s.mode.gameState === 0, before - group.length);
  assert.equal(s.mode.committedScore, 5 * group.length * group.length);
  await command(page, "wait 3");
  await screenshot(page, "phone-after-burst");
});

gameTest("hiding the page saves the board; a reload resumes it, from IndexedDB once the journal is copied", PHONE_1X, {}, async (page, context) => {
  await command(page, "wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3");
  let s = await state(page);
  const group = largestGroup(s.mode.board);
  await command(page, `cell ${group[0][0]} ${group[0][1]}\nwait 0.5\n` + (s.profile.clickPattern ? "" : `cell ${group[0][0]} ${group[0][1]}\n`) + "wait 4");
  s = await state(page);
  assert.ok(s.mode.committedScore > 0, "the burst scored");
  assert.equal(s.saved.classic, false);

  // Another tab in front: this page is hidden, which is the game going to the background.
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === "hidden", { timeout: LONG });
  const hidden = await state(page);
  assert.equal(hidden.saved.classic, true, "the board in play was saved");
  await page.bringToFront();
  await other.close();

  // Reloaded at once: what was written reaches the new page even if IndexedDB has not caught up.
  await page.reload();
  await page.evaluate(() => window.glimmerfold.ready);
  await command(page, "wait 5");
  s = await state(page);
  assert.equal(s.profile.jinBi, hidden.profile.jinBi);
  assert.equal(s.saved.classic, true);
  // Once every write is in IndexedDB the journal is empty; a second reload reads IndexedDB alone.
  await page.waitForFunction(() => !localStorage.getItem("glimmerfold.journal") && !window.glimmerfold.store.syncing, { timeout: LONG });
  await page.reload();
  await page.evaluate(() => window.glimmerfold.ready);
  await command(page, "wait 5");
  s = await state(page);
  assert.equal(s.profile.jinBi, hidden.profile.jinBi);
  const p = await touchable(page, "btnclassic");
  await page.touchscreen.tap(p.x, p.y);
  s = await until(page, (s) => s.scene === "classic" && s.mode && s.mode.gameState === 0);
  await command(page, "wait 1");
  s = await state(page);
  assert.deepEqual(s.mode.board, hidden.mode.board, "the board came back as it was left");
  assert.equal(s.mode.committedScore, hidden.mode.committedScore);
});

gameTest("after the first visit the game plays offline through the service worker", PHONE_1X, {}, async (page) => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => {
    const names = await caches.keys();
    if (!names.length) return false;
    const cache = await caches.open(names[0]);
    return (await cache.keys()).length >= 10;
  }, { timeout: LONG, polling: 100 });
  await page.setOfflineMode(true);
  await page.reload();
  await page.evaluate(() => window.glimmerfold.ready);
  assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), "the page came from the worker");
  const s = await until(page, (s) => s.scene === "menu");
  assert.equal(s.scene, "menu");
});

gameTest("a landscape window lays the board at the full height beside a column, and the mouse plays", LANDSCAPE, {}, async (page) => {
  await until(page, (s) => s.scene === "menu" && s.dialogs.includes("GameDailyBonusLayer"));
  let p = await touchable(page, "btnitem");
  await page.mouse.click(p.x, p.y);
  await until(page, (s) => s.dialogs.length === 0);
  await screenshot(page, "landscape-menu");
  for (const name of ["btnclassic", "btncasual", "btnsurvival"]) {
    p = await where(page, name);
    assert.ok(insideWindow(p.rect, LANDSCAPE), `${name} at ${JSON.stringify(p.rect)}, outside the window`);
  }
  await page.mouse.click(p.x, p.y);  // survival
  const s = await until(page, (s) => s.scene === "survive" && s.mode && s.mode.gameState === 0);
  await command(page, "wait 1");
  const png = await screenshot(page, "landscape-survive");
  // The board takes the window's height; the buttons stand beside it, never over it.
  const board = await boardRect(page, s.mode);
  assert.ok(board.height > LANDSCAPE.height * 0.85, `board ${JSON.stringify(board)}`);
  for (const name of ["btnpause", "btn_undo", "btn_redo", "btn_deal", "btn_menu"])
    assert.ok(!overlaps((await where(page, name)).rect, board), `${name} lies over the board`);
  assert.equal(png.width, LANDSCAPE.width * LANDSCAPE.deviceScaleFactor);
});

gameTest("a phone turned to landscape in play lays the board out again at the full height, sharp", PHONE_1X, {}, async (page) => {
  await command(page, "wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3");
  // Turned while the board is still, when the game's loop sleeps between the frames that change
  // something (no frame for a fifth of a second).
  await page.waitForFunction(() => {
    const frame = window.glimmerfold.where("cell 0 0").frame, still = frame === window.__frame;
    window.__frame = frame;
    return still;
  }, { timeout: LONG, polling: 200 });
  const before = (await state(page)).mode.board;
  const turned = { ...PHONE, width: PHONE.height, height: PHONE.width, deviceScaleFactor: 2 };
  await page.setViewport(turned);
  // The canvas follows the window at the device's pixel ratio, and the game's view follows the
  // canvas at once: the cells are placed in the moment the canvas is first seen at its new size.
  const turn = await (await page.waitForFunction((w, h, places) => {
    const c = document.getElementById("canvas");
    if (c.width !== w * 2 || c.height !== h * 2) return false;
    return { drawn: Module._gf_web_frames_drawn(), board: window.glimmerfold.state().mode.board, points: eval(places)() };
  }, { timeout: LONG, polling: 10 }, turned.width, turned.height, `(${cellPoints})`)).jsonValue();
  const outside = turn.points.flat().filter((q) => !(q.x > 0 && q.x < turned.width && q.y > 0 && q.y < turned.height));
  assert.deepEqual(outside, [], "cells outside the turned window");
  assert.deepEqual(turn.board, before, "the board is kept");
  const bottom = turn.points[0][0], top = turn.points[turn.points.length - 1][0];
  assert.ok(bottom.rect.top + bottom.rect.height <= turned.height && top.rect.top >= 0, `board from ${top.rect.top} to ${bottom.rect.top}`);
  assert.ok(bottom.rect.height >= 24, `cells of ${bottom.rect.height} CSS px`);
  // The next frame drawn shows every cell there.
  await page.waitForFunction((n) => Module._gf_web_frames_drawn() > n, { timeout: LONG }, turn.drawn);
  const png = await screenshot(page, "phone-turned");
  assert.equal(png.width, turned.width * 2, "the canvas is drawn at the device's pixels");
  assert.deepEqual(misdrawn(png, turn.board, turn.points, 2), []);
});

// Every screen a player has: for each shape, the menu, the three modes and the dialogs show
// every button inside the window, at least 44 CSS px, clear of each other and (on a mode's
// screen) of the board, whose cells are at least 24 CSS px; a touch just inside each edge of the
// board reaches the cell there; the canvas reaches every edge of the window.
const SHAPES = [[360, 800], [390, 844], [412, 915], [320, 568], [768, 1024], [1024, 768], [844, 390], [1920, 1080], [1200, 500], [384, 512]];
const SCREENS = [
  { name: "menu", go: "", buttons: ["btnclassic", "btncasual", "btnsurvival", "btnleaderboard", "btnhelp", "btnfbleader", "btnsound", "btnmusic"] },
  { name: "help", go: "press btnhelp\nwait 0.5", buttons: ["btnclose", "btnprev", "btnnext"] },
  { name: "scores", go: "press btnleaderboard\nwait 0.5", buttons: ["btnclose", "tablevel", "tabclassic", "tabsurvival"] },
  { name: "classic", go: "press btnclassic\nwait 3", board: true, buttons: ["btnpause", "btn_undo", "btn_redo", "btn_deal", "btn_menu"] },
  { name: "deal", go: "press btnclassic\nwait 3\npress btn_deal\nwait 0.5", buttons: ["btnclose", "btnplay", "btncopy", "key1", "key5", "key9", "key0", "keydel"] },
  { name: "survive", go: "press btnsurvival\nwait 3", board: true, buttons: ["btnpause", "btn_undo", "btn_redo", "btn_deal", "btn_menu"] },
  // The level mode shows its help the first time; its pause follows on the same page.
  { name: "level", go: "press btncasual\nwait 1\npress btnclose\nwait 3", board: true, stay: true, buttons: ["btnpause", "item1btn", "item2btn", "item3btn"] },
  { name: "pause", go: "press btnpause\nwait 0.6", buttons: ["btncontinue", "btnsound", "btnmusic", "btnclick", "btnrate", "btnhelp"] },
];
for (const [width, height] of SHAPES) {
  const viewport = { width, height, deviceScaleFactor: 1, isMobile: width < height && width < 500, hasTouch: width < 500 || height < 500 };
  gameTest(`every screen fits ${width} x ${height}`, viewport, {}, async (page) => {
    await command(page, "wait 5\npress btnitem\nwait 6");
    const canvas = await page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
    assert.deepEqual(canvas, { left: 0, top: 0, width, height }, "the canvas reaches every edge");
    for (const screen of SCREENS) {
      if (screen.go) await command(page, screen.go);
      const s = await state(page);
      const rects = {};
      for (const name of screen.buttons) rects[name] = (await where(page, name)).rect;
      const board = screen.board ? await boardRect(page, s.mode) : null;
      const faults = [];
      for (const [name, r] of Object.entries(rects)) {
        if (!insideWindow(r, viewport)) faults.push(`${name} leaves the window`);
        if (Math.min(r.width, r.height) < 44) faults.push(`${name} is ${Math.min(r.width, r.height)} px`);
        if (board && overlaps(r, board)) faults.push(`${name} lies over the board`);
        for (const [other, q] of Object.entries(rects)) if (other > name && overlaps(r, q)) faults.push(`${name} overlaps ${other}`);
      }
      assert.deepEqual(faults, [], `${screen.name} at ${width} x ${height}`);
      if (board) {
        const cell = (await where(page, "cell 0 0")).rect;
        assert.ok(cell.height >= 24, `${screen.name}: cells of ${cell.height} px`);
        await touchEachEdge(page, s.mode, viewport, screen.name);
      }
      if (width === 390 || width === 844 || width === 1024 || width === 1920) await screenshot(page, `fit-${width}x${height}-${screen.name}`);
      if (screen.stay) continue;
      // Back to the menu for the next screen: a fresh page is quicker than undoing each way.
      await page.reload();
      await page.evaluate(() => window.glimmerfold.ready);
      await command(page, "wait 5");
    }
  });
}

gameTest("the browser's back is the game's back: it closes a dialog, then leaves the mode keeping its board; the page may be zoomed", PHONE_1X, {}, async (page) => {
  await command(page, "wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3\npress btn_deal\nwait 0.5");
  let s = await state(page);
  assert.deepEqual(s.dialogs, ["GameDealLayer"]);
  const start = page.url();
  await page.goBack({ waitUntil: "commit" }).catch(() => {});
  s = await until(page, (s) => s.dialogs.length === 0);
  assert.equal(s.scene, "classic", "back closed the dialog and stayed in the mode");
  assert.equal(page.url(), start);
  await page.goBack({ waitUntil: "commit" }).catch(() => {});
  s = await until(page, (s) => s.scene === "menu");
  assert.ok(s.saved.classic, "the board was kept, as the menu button keeps it");
  // The page can be zoomed: the viewport allows it, the game's canvas keeps its gestures off.
  const viewport = await page.$eval('meta[name="viewport"]', (m) => m.content);
  assert.doesNotMatch(viewport, /user-scalable=no|maximum-scale=1\b/);
  assert.match(viewport, /viewport-fit=cover/);
  assert.equal(await page.$eval("#canvas", (c) => getComputedStyle(c).touchAction), "none");
});

gameTest("without IndexedDB the game plays with its settings in memory and says so once", PHONE_1X, {
  beforeLoad: (page) => page.evaluateOnNewDocument(() => {
    delete window.indexedDB;
    Object.defineProperty(window, "indexedDB", { value: undefined });
    // Every time the notice is shown, with its text (it hides itself after a while).
    window.__notices = [];
    document.addEventListener("DOMContentLoaded", () => {
      const n = document.getElementById("notice");
      new MutationObserver(() => { if (!n.hidden) window.__notices.push(n.textContent); })
        .observe(n, { attributes: true, attributeFilter: ["hidden"], childList: true });
    });
  }),
}, async (page) => {
  await command(page, "wait 5\npress btnitem\nwait 6");
  const s = await state(page);
  assert.equal(s.scene, "menu");
  assert.ok(s.profile.jinBi > 0);
  const notices = await page.evaluate(() => window.__notices);
  assert.equal(notices.length, 1, `the notice was shown ${notices.length} times: ${JSON.stringify(notices)}`);
  assert.match(notices[0], /keep its settings/);
  assert.equal(await page.evaluate(() => localStorage.getItem("glimmerfold.journal")), null);
});

gameTest("the rating button opens the configured store page in a new tab", PHONE_1X, {}, async (page, context) => {
  await command(page, "wait 5\npress btnitem\nwait 6");
  const opened = context.waitForTarget((t) => t.url().startsWith("https://play.google.com/store/apps/details?id=com.Tamberlox.glimmerfold"), { timeout: LONG });
  const p = await touchable(page, "btnfbleader");
  await page.touchscreen.tap(p.x, p.y);
  const tab = await opened;
  assert.equal(tab.url(), "https://play.google.com/store/apps/details?id=com.Tamberlox.glimmerfold");
});

gameTest("a classic game's result shows the par the page's worker found, as in the window", PHONE_1X, {}, async (page) => {
  await command(page, "wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3");
  let s = await state(page);
  assert.equal(s.scene, "classic");
  // The deal went to the page's worker: the game's own thread never runs the solver.
  assert.ok(await page.evaluate(() => window.Module.gfParWorker instanceof Worker), "no par worker");
  // The largest group each time, to the end (far below what the solver finds).
  for (let moves = 0; !s.result && moves < 200; moves++) {
    const group = largestGroup(s.mode.board);
    if (group.length < 2) {
      s = await until(page, (s) => !!s.result);
      break;
    }
    const [r, c] = group[0];
    await command(page, `cell ${r} ${c}\n` + (s.profile.clickPattern ? "" : `wait 0.3\ncell ${r} ${c}\n`) + "wait 1");
    s = await until(page, (s) => !!s.result || (s.mode.gameState === 0 && s.mode.pending.length === 0));
  }
  assert.ok(s.result, "the game ended");
  assert.equal(s.result.resultMode, 1);
  s = await until(page, (s) => s.result && s.result.bestFound !== null);
  assert.equal(s.result.beatBestFound, false);
  assert.ok(s.result.bestFound > s.result.finalScore, `best found ${s.result.bestFound}, the game ${s.result.finalScore}`);
  await command(page, "wait 1");
  await screenshot(page, "phone-result-best-found");
});

// Plays a burst on the classic board from the menu, then sends the game to the background, which
// saves the board; returns the state then.
async function playClassicAndSave(page) {
  await command(page, "press btnclassic\nwait 3");
  let s = await state(page);
  const group = largestGroup(s.mode.board);
  await command(page, `cell ${group[0][0]} ${group[0][1]}\nwait 0.5\n` + (s.profile.clickPattern ? "" : `cell ${group[0][0]} ${group[0][1]}\n`) + "wait 4\nbackground\nforeground\nwait 1");
  s = await state(page);
  assert.ok(s.mode.committedScore > 0, "the burst scored");
  assert.equal(s.saved.classic, true);
  return s;
}
const copied = (page) => page.waitForFunction(() => {
  const st = window.glimmerfold.store;
  return !st.syncing && st.copied === st.seq && !localStorage.getItem("glimmerfold.journal");
}, { timeout: LONG, polling: 50 });
async function reload(page) {
  await page.reload();
  await page.evaluate(() => window.glimmerfold.ready);
  return until(page, (s) => s.scene === "menu");
}

gameTest("a write is in the journal when it returns, and a journal older than the copy in IndexedDB never undoes it", PHONE_1X, {}, async (page) => {
  // The daily bonus: its day is in the journal before the call that wrote it returns.
  const bonus = await page.evaluate(() => {
    const r = window.glimmerfold.command("wait 5\npress btnitem\nwait 6");
    return { r, journal: localStorage.getItem("glimmerfold.journal") };
  });
  assert.equal(bonus.r.status, 0, bonus.r.err);
  assert.equal(JSON.parse(bonus.journal)?.pending?.awardday?.value, "23");

  const played = await playClassicAndSave(page);
  await copied(page);
  // Local storage reaches the disk on its own schedule: after a crash it may hold the journal as
  // it was at the bonus, older than the copy. (The page writes nothing more, as after a crash.)
  await page.evaluate((j) => {
    window.glimmerfold.store.persistent = false;
    localStorage.setItem("glimmerfold.journal", j);
  }, bonus.journal);
  const s = await reload(page);
  assert.deepEqual(s.profile, played.profile);
  assert.equal(s.saved.classic, true, "the saved board is still there");
  await command(page, "press btnclassic\nwait 3");
  const back = await state(page);
  assert.deepEqual(back.mode.board, played.mode.board);
  assert.equal(back.mode.committedScore, played.mode.committedScore);
});

gameTest("a second tab plays without saving and says so; asked to, it takes over and the first stops saving", PHONE_1X, {}, async (first, context) => {
  await command(first, "wait 5\npress btnitem\nwait 6");
  const played = await playClassicAndSave(first);
  await copied(first);

  const second = await context.newPage();
  await second.setViewport(PHONE_1X);
  await second.goto(base + "?seed=8&date=2026-12-23");
  await second.evaluate(() => window.glimmerfold.ready);
  await until(second, (s) => s.scene === "menu");
  const notice = await second.$eval("#notice", (n) => ({ hidden: n.hidden, text: n.textContent }));
  assert.equal(notice.hidden, false);
  assert.match(notice.text, /open in another tab/);
  let s = await state(second);
  assert.deepEqual(s.profile, played.profile, "the second tab reads what the first stored");
  assert.equal(s.savingFails, true);
  // Its survival game is not stored over the first tab's progress.
  await command(second, "press btnsurvival\nwait 3\nbackground\nforeground\nwait 1");
  await command(first, "wait 1");
  assert.equal(await first.evaluate(() => localStorage.getItem("glimmerfold.journal")), null, "the second tab wrote no journal");
  s = await state(first);
  assert.equal(s.savingFails, false);
  assert.equal(s.saved.survive, false);

  // Take over: the first tab hands the store over and stops saving.
  await Promise.all([second.waitForNavigation(), second.click("#notice button")]);
  await second.evaluate(() => window.glimmerfold.ready);
  await until(second, (s) => s.scene === "menu");
  await first.waitForFunction(() => !window.glimmerfold.store.writer, { timeout: LONG });
  assert.match(await first.$eval("#notice", (n) => n.textContent), /another tab now/);
  assert.equal((await state(first)).savingFails, true);
  s = await state(second);
  assert.equal(s.savingFails, false);
  assert.deepEqual(s.profile, played.profile);
  await command(second, "press btnsurvival\nwait 3\nbackground\nforeground\nwait 1");
  await copied(second);
  await second.close();
  // What the second tab saved is stored, and the first tab's older state is not written over it.
  await command(first, "background\nforeground\nwait 1");
  s = await reload(first);
  assert.equal(s.saved.survive, true);
});

gameTest("a full quota: saving fails and the game says so; the journal keeps the writes over a reload", PHONE_1X, {}, async (page) => {
  const cdp = await page.createCDPSession();
  await cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(base).origin, quotaSize: 1024 });
  await command(page, "wait 5\npress btnitem\nwait 6");
  let s = await until(page, (s) => s.savingFails);
  const coins = s.profile.jinBi;
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("glimmerfold.journal"))?.pending?.awardday?.value), "23");
  // The game's notice is drawn across the top although nothing else moves (its yellow text in
  // the middle of the header, where the menu has nothing of that colour).
  await page.waitForFunction(() => document.getElementById("canvas") && window.glimmerfold.state().savingFails, { timeout: LONG });
  let drawn = false;
  for (const deadline = Date.now() + LONG; !drawn && Date.now() < deadline;) {
    const png = await screenshot(page, "phone-saving-fails");
    for (let y = 4; y < 30 && !drawn; y++) {
      for (let x = 150; x < 240 && !drawn; x++) {
        const [r, g, b] = png.pixel(x, y);
        drawn = r > 200 && g > 160 && b < 170;
      }
    }
  }
  assert.ok(drawn, "the notice that progress cannot be saved is drawn");
  s = await reload(page);
  assert.equal(s.profile.jinBi, coins, "the coins came back from the journal");
  assert.ok(!s.dialogs.includes("GameDailyBonusLayer"), "the bonus is not offered again");
  // The quota lifted: the next copy goes through and the journal empties.
  await cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(base).origin });
  await until(page, (s) => !s.savingFails);
  await copied(page);
});

gameTest("with neither IndexedDB nor local storage taking a write, saving fails and the game says so", PHONE_1X, {
  beforeLoad: (page) => page.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); };
  }),
}, async (page) => {
  const cdp = await page.createCDPSession();
  await cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(base).origin, quotaSize: 1024 });
  await command(page, "wait 5\npress btnitem\nwait 6");
  const s = await until(page, (s) => s.savingFails);
  assert.equal(s.savingFails, true);
  assert.equal(await page.evaluate(() => window.glimmerfold.store.journalFails), true);
});

// The score service built beside the page (build/debug), on a free loopback port with a store of
// its own; stopped by the caller.
async function startScoreService() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "gf-scores-"));
  const child = spawn(path.join(root, "build/debug/glimmerfold-scores"), ["--port", "0", "--rate", "0", "--db", path.join(folder, "scores.db")],
                      { stdio: ["ignore", "pipe", "ignore"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the score service did not start")), LONG);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on (http:\/\/[0-9.]+:\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on("exit", () => reject(new Error("the score service ended: " + out)));
  });
  return { url, stop: () => { child.kill("SIGTERM"); fs.rmSync(folder, { recursive: true, force: true }); } };
}

test("a deal link opens its classic deal; the finished game is ranked by the score service and on its board", async () => {
  const service = await startScoreService();
  const deal = 123456789;
  const { context, page, errors } = await openGame(PHONE, { query: `?seed=7&date=2026-12-23&scores=${service.url}` });
  try {
    // The name is chosen once, on the leaderboard's online tab (the page's prompt).
    page.on("dialog", (d) => d.accept("Ada"));
    await command(page, "wait 5\npress btnitem\nwait 6");
    await screenshot(page, "phone-menu-daily");
    await command(page, "press btnleaderboard\nwait 1\npress tabonline\nwait 1\npress btnname\nwait 1");
    let s = await until(page, (s) => s.onlineBoards !== "waiting");
    assert.equal(s.onlineBoards, "shown");

    // A link to a deal, opened: the classic mode on that deal, the id gone from the address bar.
    await page.goto(`${base}?seed=7&date=2026-12-23&scores=${encodeURIComponent(service.url)}&deal=1-${deal}`);
    await page.evaluate(() => window.glimmerfold.ready);
    s = await until(page, (s, n) => s.scene === "classic" && s.mode && s.mode.deal === n && s.mode.gameState === 0, deal);
    assert.ok(!(await page.evaluate(() => location.search)).includes("deal="), "the id left the address bar");
    await command(page, "wait 1");
    await screenshot(page, "phone-deal-link");

    // Played to its end by the largest group; the result shows the rank the service gave.
    for (let moves = 0; !s.result && moves < 200; moves++) {
      const group = largestGroup(s.mode.board);
      if (group.length < 2) { s = await until(page, (s) => !!s.result); break; }
      const [r, c] = group[0];
      await command(page, `cell ${r} ${c}\n` + (s.profile.clickPattern ? "" : `wait 0.3\ncell ${r} ${c}\n`) + "wait 1");
      s = await until(page, (s) => !!s.result || (s.mode.gameState === 0 && s.mode.pending.length === 0));
    }
    assert.ok(s.result, "the game ended");
    s = await until(page, (s) => s.result && /^ONLINE RANK #1$/.test(s.result.rank || ""));
    await command(page, "wait 1");
    await screenshot(page, "phone-result-rank");
    const board = await (await fetch(`${service.url}/api/v1/scores?mode=classic&deal=1-${deal}`)).json();
    assert.deepEqual(board.scores.map((e) => [e.name, e.score]), [["Ada", s.result.finalScore]], "the service's own replay gave the game's score");

    // The leaderboard dialog from the result: the deal's board and the daily one.
    await command(page, "press btnnext\nwait 1\npress tabonline\nwait 1");
    s = await until(page, (s) => s.onlineBoards !== "waiting");
    assert.equal(s.onlineBoards, "shown", "both boards came from the service");
    await command(page, "wait 1");
    await screenshot(page, "phone-leaderboard");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    service.stop();
  }
});
