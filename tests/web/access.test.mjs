// The game for a screen reader: a classic game played to its end with the keys alone, reading
// nothing but the browser's accessibility tree; axe-core on every screen and dialog; Lighthouse's
// accessibility score for a phone; the browser's wish for less motion and its look.
//   node --test access.test.mjs    (SITE=folder, default build/web/site)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { AxePuppeteer } from "@axe-core/puppeteer";
import lighthouse from "lighthouse";
import { launch } from "./browser.mjs";
import { serve } from "../../web/serve.mjs";
import { readPng } from "./png.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.SITE || path.join(root, "build/web/site");
const out = path.join(root, "build/web/test-screenshots");
const PHONE = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
// Conditions are waited for, never times; this only bounds a wait that would never end.
const LONG = 60000;

let server, browser, base;
before(async () => {
  fs.mkdirSync(out, { recursive: true });
  server = await serve(site, { port: 0 });
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

async function openGame(media = []) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport(PHONE);
  // Through the protocol: puppeteer's own call knows no prefers-contrast.
  page.__cdp = await page.createCDPSession();
  await page.__cdp.send("Emulation.setEmulatedMedia", { features: media });
  await page.goto(base + "?seed=7&date=2026-12-23&quiet");
  await page.evaluate(() => window.glimmerfold.ready);
  return { context, page, errors };
}

// --- The accessibility tree, as a screen reader gets it from the browser: the nodes it does not
// ignore, each with its role, name, properties and its ancestors' roles.
async function axNodes(page) {
  page.__cdp ??= await page.createCDPSession();
  const { nodes } = await page.__cdp.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const parentOf = new Map();
  for (const n of nodes) for (const c of n.childIds || []) parentOf.set(c, n.nodeId);
  const list = [];
  for (const n of nodes) {
    if (n.ignored) continue;
    const props = {};
    for (const p of n.properties || []) props[p.name] = p.value?.value;
    const ancestors = [];
    for (let p = byId.get(parentOf.get(n.nodeId)); p; p = byId.get(parentOf.get(p.nodeId))) if (!p.ignored) ancestors.push(p.role?.value);
    list.push({ role: n.role?.value, name: n.name?.value ?? "", props, ancestors });
  }
  return list;
}
// Waits until the tree satisfies `check` (returning what it found), reading the tree alone.
async function untilTree(page, check, what) {
  const deadline = Date.now() + LONG;
  for (;;) {
    const found = check(await axNodes(page));
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`the accessibility tree never showed ${what}`);
    await new Promise((r) => setTimeout(r, 50));  // the polling interval
  }
}
const focusedNode = (nodes) => nodes.find((n) => n.props.focused && n.role !== "RootWebArea");
const heading = (nodes) => nodes.find((n) => n.role === "heading" && n.name.startsWith("glimmerFold: "))?.name;
const figure = (nodes, label) => {
  const n = nodes.find((x) => x.role === "StaticText" && x.name.startsWith(label + ": "));
  return n ? Number(n.name.slice(label.length + 2)) : null;
};

const CELL = /^row (\d+), column (\d+), (empty|stone|\w+ \w+)(?:, group of (\d+)|, alone)?(, selected)?$/;
function cellsOf(nodes) {
  return nodes.filter((n) => n.role === "gridcell").map((n) => {
    const m = CELL.exec(n.name);
    assert.ok(m, `a cell named '${n.name}'`);
    return { row: +m[1], col: +m[2], tile: m[3], group: m[4] ? +m[4] : 0, selected: !!m[5], focused: !!n.props.focused };
  });
}

async function press(page, key, times = 1) {
  for (let i = 0; i < times; i++) await page.keyboard.press(key);
}

test("a classic game played to its end with the keys, reading only the accessibility tree", async () => {
  const { context, page, errors } = await openGame();
  try {
    // The daily bonus opens over the menu as a modal dialog, its first stone focused.
    let nodes = await untilTree(page, (t) => {
      const f = focusedNode(t);
      return f && f.name === "Stone 1" && f.ancestors.includes("dialog") && t;
    }, "the daily bonus with its first stone focused");
    const coins = figure(nodes, "Coins");
    await press(page, "Enter");
    nodes = await untilTree(page, (t) => !t.some((n) => n.role === "dialog") && focusedNode(t)?.role === "button" && t, "the menu after the bonus");
    assert.ok(figure(nodes, "Coins") > coins, "the coins found were counted");

    // Tab to the classic game, then Enter.
    for (let i = 0; i < 12 && focusedNode(nodes).name !== "Classic game"; i++) {
      await press(page, "Tab");
      nodes = await axNodes(page);
    }
    assert.equal(focusedNode(nodes).name, "Classic game");
    await press(page, "Enter");
    nodes = await untilTree(page, (t) => heading(t) === "glimmerFold: Classic game" && focusedNode(t)?.role === "gridcell" &&
      !t.find((n) => n.role === "grid").props.busy && t, "the classic board with a cell focused");

    // The grid is the board the game plays: each cell's name says the colour the state gives it.
    const kinds = ["yellow circle", "purple diamond", "blue square", "green triangle", "red heart", "stone"];
    const s = await page.evaluate(() => window.glimmerfold.state());
    const cells = cellsOf(nodes);
    assert.equal(cells.length, s.mode.rows * s.mode.cols);
    for (const c of cells) assert.equal(c.tile, kinds[s.mode.board[s.mode.rows - c.row][c.col - 1]] ?? "empty", `row ${c.row}, column ${c.col}`);

    let moves = 0;
    for (;;) {
      const board = cellsOf(nodes);
      const here = board.find((c) => c.focused);
      const target = board.reduce((best, c) => (c.group > best.group ? c : best), { group: 0 });
      assert.ok(target.group >= 2, "a group is left while the game goes on");
      await press(page, target.row < here.row ? "ArrowUp" : "ArrowDown", Math.abs(target.row - here.row));
      await press(page, target.col < here.col ? "ArrowLeft" : "ArrowRight", Math.abs(target.col - here.col));
      nodes = await axNodes(page);
      const at = cellsOf(nodes).find((c) => c.focused);
      assert.deepEqual([at.row, at.col], [target.row, target.col], "the arrows moved the focus to the group");
      const scoreBefore = figure(nodes, "Score");
      await press(page, "Enter");
      // One tap bursts, or selects the group first (the touch mode), and a second bursts it.
      nodes = await untilTree(page, (t) => (figure(t, "Score") !== scoreBefore || cellsOf(t).some((c) => c.selected)) && t, "the burst or the selection");
      if (figure(nodes, "Score") === scoreBefore) {
        assert.equal(cellsOf(nodes).filter((c) => c.selected).length, target.group);
        await press(page, "Enter");
      }
      moves++;
      nodes = await untilTree(page, (t) => {
        if (heading(t) === "glimmerFold: Game over") return t;
        const grid = t.find((n) => n.role === "grid");
        return grid && !grid.props.busy && figure(t, "Score") > scoreBefore && focusedNode(t)?.role === "gridcell" && t;
      }, "the board at rest after the burst, or the game's end");
      if (heading(nodes) === "glimmerFold: Game over") break;
    }

    // The result, in words: the final score the game shows, with the keys on its first button.
    nodes = await untilTree(page, (t) => t.some((n) => n.role === "StaticText" && n.name.startsWith("Final score: ")) && focusedNode(t)?.role === "button" && t, "the final score");
    const result = await page.evaluate(() => window.glimmerfold.state());
    assert.equal(result.scene, "result");
    assert.equal(figure(nodes, "Final score"), result.result.finalScore);
    assert.ok(moves >= 5, `${moves} moves`);
    assert.equal(focusedNode(nodes).name, "Play again");
    await page.screenshot({ path: path.join(out, "access-result.png") });
    // axe-core's rules hold on the result screen too (the other screens: the next test).
    const axe = await new AxePuppeteer(page).analyze();
    assert.deepEqual(axe.violations.map((v) => `${v.id}: ${v.help}`), []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// Every screen and dialog, reached by the script's verbs; axe-core's rules on each once the layer
// shows it (the result screen: where the game above ends).
test("axe-core finds no violation on any screen or dialog", async () => {
  const { context, page, errors } = await openGame();
  const command = async (lines) => {
    const r = await page.evaluate((l) => window.glimmerfold.command(l), lines);
    assert.equal(r.status, 0, `${lines}\n${r.err}`);
  };
  const shown = (title) => page.waitForFunction((t) => {
    const a = window.glimmerfold.accessible?.();
    const h = document.querySelector("#gf-access h1");
    const top = a && a.layers.length ? a.layers[a.layers.length - 1].title : null;
    return h && h.textContent.startsWith("glimmerFold: ") && (top === t || a.title === t);
  }, { timeout: LONG, polling: 100 }, title);
  const violations = [];
  const check = async (name, title) => {
    await shown(title);
    await command("wait 0.5");
    const r = await new AxePuppeteer(page).analyze();
    for (const v of r.violations) violations.push(`${name}: ${v.id} (${v.help}) at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  };
  try {
    await command("wait 5");
    await check("menu under the daily bonus", "Daily bonus: break a stone for coins");
    await command("press btnitem\nwait 6");
    await check("menu", "Main menu");
    await command("press btnhelp\nwait 2");
    await check("help", "How to play");
    await command("press btnclose\nwait 1\npress btnleaderboard\nwait 2");
    await check("high scores", "High scores");
    await command("press btnclose\nwait 1\npress btnclassic\nwait 3");
    await check("classic", "Classic game");
    await command("press btn_deal\nwait 2");
    await check("deal", "Play a deal");
    await command("press btnclose\nwait 1\npress btn_menu\nwait 2\npress btncasual\nwait 3");
    // The level game opens with its help the first time.
    await check("level game's help", "How to play");
    await command("press btnclose\nwait 1");
    await check("level game", "Level game");
    await command("press btnpause\nwait 2");
    await check("pause", "Paused");
    await command("press btncontinue\nwait 1\npress btnpause\nwait 1\npress btnrate\nwait 2\npress btncasual\nwait 2");
    await check("progress prompt", "Continue your level?");
    await command("press btnno\nwait 3\npress btnpause\nwait 1\npress btnrate\nwait 2\npress btnsurvival\nwait 3");
    await check("survival", "Survival game");
    // (The result screen is checked where the keyboard's game above ends.)
    assert.deepEqual(violations, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("Lighthouse rates the page's accessibility at 95 or more on a phone", async () => {
  const port = Number(new URL(browser.wsEndpoint()).port);
  const result = await lighthouse(base + "?seed=7&date=2026-12-23&quiet", {
    port, output: "json", logLevel: "error", onlyCategories: ["accessibility"], formFactor: "mobile",
    screenEmulation: { mobile: true, width: 412, height: 823, deviceScaleFactor: 1.75, disabled: false },
    throttlingMethod: "provided",
  });
  const category = result.lhr.categories.accessibility;
  const failed = category.auditRefs.map((r) => result.lhr.audits[r.id]).filter((a) => a.score !== null && a.score < 1).map((a) => `${a.id}: ${a.title}`);
  fs.writeFileSync(path.join(out, "lighthouse-accessibility.json"), JSON.stringify({ score: category.score, failed }, null, 2));
  assert.ok(category.score >= 0.95, `accessibility ${category.score}; failed: ${failed.join("; ")}`);
});

test("the game moves less while the browser asks for it, from the start and when it changes", async () => {
  const { context, page, errors } = await openGame([{ name: "prefers-reduced-motion", value: "reduce" }]);
  const until = (want) => page.waitForFunction((w) => window.glimmerfold.state().switches.reducedMotion === w, { timeout: LONG, polling: 50 }, want);
  try {
    await until(true);
    await page.__cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "no-preference" }] });
    await until(false);
    await page.__cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    await until(true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The look follows the browser: a light scheme gives the light theme, a wish for more contrast the
// high-contrast one, a dark scheme the night; the classic screen's sky shows which.
test("the theme follows prefers-color-scheme and prefers-contrast", async () => {
  const cases = [
    { name: "night", media: [{ name: "prefers-color-scheme", value: "dark" }], sky: ([r, g, b]) => b > r + 20 && Math.max(r, g, b) < 120 },
    { name: "light", media: [{ name: "prefers-color-scheme", value: "light" }], sky: (px) => Math.min(...px) > 180 },
    { name: "contrast", media: [{ name: "prefers-contrast", value: "more" }, { name: "prefers-color-scheme", value: "light" }], sky: (px) => Math.max(...px) < 16 },
  ];
  for (const c of cases) {
    const { context, page, errors } = await openGame(c.media);
    try {
      const r = await page.evaluate(() => window.glimmerfold.command("wait 5\npress btnitem\nwait 6\npress btnclassic\nwait 3"));
      assert.equal(r.status, 0, r.err);
      const s = await page.evaluate(() => window.glimmerfold.state());
      assert.equal(s.switches.theme, c.name);
      const file = path.join(out, `theme-${c.name}-classic.png`);
      await page.screenshot({ path: file });
      const px = readPng(fs.readFileSync(file)).pixel(4, 4);
      assert.ok(c.sky(px), `${c.name}: the sky is ${px}`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

// The words follow the browser's languages: a German browser hears the menu in German.
test("the accessible layer speaks the browser's language", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, "languages", { get: () => ["de-AT", "de", "en"] });
      Object.defineProperty(navigator, "language", { get: () => "de-AT" });
    });
    await page.setViewport(PHONE);
    await page.goto(base + "?seed=7&date=2026-12-23&quiet");
    await page.evaluate(() => window.glimmerfold.ready);
    await untilTree(page, (t) => t.some((n) => n.role === "dialog" && n.name.startsWith("Tagesbonus")), "the daily bonus in German");
    const nodes = await untilTree(page, (t) => focusedNode(t)?.name === "Stein 1" && t, "the first stone, in German");
    assert.ok(nodes.some((n) => n.role === "StaticText" && /^Münzen: \d+$/.test(n.name)), "the coins, in German");
    assert.equal((await page.evaluate(() => window.glimmerfold.state())).switches.language, "de");
  } finally {
    await context.close();
  }
});
