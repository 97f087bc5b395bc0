// The game for a screen reader and the keys: a layer of real page elements over the canvas that
// mirrors what the game shows. The board is an ARIA grid (each cell "row 3, column 5, red heart,
// group of 7"), the score, best, target and coins are live regions, every button of the screen
// and of the dialog on top is a labelled, focusable button, and every dialog is a modal dialog.
// The game describes its screen in words (gf_web_accessible) whenever it draws a new frame; this
// layer brings its elements in step with that, and acts through the touches a finger would make
// (gf_web_act). The elements lie over what they stand for, transparent, so that exploring the
// screen by touch finds them where the player sees them; touches still go to the canvas.
"use strict";

(function () {
  const game = window.glimmerfold;
  const canvas = document.getElementById("canvas");
  if (!game || !canvas) return;

  // The page's main landmark; the canvas, whose picture this layer tells in words, is left out
  // of the accessibility tree.
  const root = document.createElement("main");
  root.id = "gf-access";
  const heading = document.createElement("h1");
  heading.className = "gf-sr";
  const figures = document.createElement("div");
  figures.className = "gf-figures";
  const layers = document.createElement("div");
  // Things said once: a screen that opened, a group selected.
  const announcer = document.createElement("p");
  announcer.className = "gf-sr";
  announcer.setAttribute("aria-live", "assertive");
  root.append(heading, figures, layers, announcer);

  let view = null;           // the last description
  let lastText = "";
  const layerViews = [];     // one per layer of the description, bottom first
  const figureViews = new Map();
  let grid = null;           // {element, rows, cols, cells: [[element]], row, col}

  function call(name, arg) {
    const fn = Module.cwrap(name, "string", arg === undefined ? [] : ["string"]);
    return arg === undefined ? fn() : fn(arg);
  }
  function act(what) {
    const error = call("gf_web_act", what);
    if (error) say(error);
    else soon();
  }
  function say(text) {
    // The same words twice are still said: the region is emptied first.
    announcer.textContent = "";
    setTimeout(() => { announcer.textContent = text; }, 30);
  }

  function place(element, box) {
    if (!box) return;
    const [x, y, w, h] = box;
    element.style.left = x + "px";
    element.style.top = y + "px";
    element.style.width = Math.max(w, 1) + "px";
    element.style.height = Math.max(h, 1) + "px";
  }

  // --- the figures: one live region each, changed only when its value does
  function showFigures(list) {
    const seen = new Set();
    for (const f of list) {
      seen.add(f.id);
      let p = figureViews.get(f.id);
      if (!p) {
        p = document.createElement("p");
        p.className = "gf-sr";
        p.id = "gf-figure-" + f.id;
        p.setAttribute("aria-live", "polite");
        p.setAttribute("aria-atomic", "true");
        figures.appendChild(p);
        figureViews.set(f.id, p);
      }
      const text = f.text;
      if (p.textContent !== text) p.textContent = text;
    }
    for (const [id, p] of figureViews) {
      if (!seen.has(id)) { p.remove(); figureViews.delete(id); }
    }
  }

  // --- a layer: a screen (a region) or a dialog (a modal dialog), its texts and buttons
  function makeLayer(dialog) {
    const element = document.createElement("section");
    const title = document.createElement("h2");
    title.className = "gf-sr";
    title.id = "gf-title-" + Math.random().toString(36).slice(2);
    const texts = document.createElement("div");
    texts.className = "gf-sr";
    texts.id = title.id + "-texts";
    const buttons = document.createElement("div");
    element.append(title, texts, buttons);
    element.setAttribute("aria-labelledby", title.id);
    if (dialog) {
      element.setAttribute("role", "dialog");
      element.setAttribute("aria-modal", "true");
      element.setAttribute("aria-describedby", texts.id);
    }
    layers.appendChild(element);
    return { element, title, texts, buttons, buttonViews: [], dialog, id: null, gridHolder: null };
  }

  function showLayer(lv, layer, index) {
    lv.id = layer.id;
    if (lv.title.textContent !== layer.title) lv.title.textContent = layer.title;
    const text = layer.texts.join("\n");
    if (lv.texts.dataset.text !== text) {
      lv.texts.dataset.text = text;
      lv.texts.replaceChildren(...layer.texts.map((t) => { const p = document.createElement("p"); p.textContent = t; return p; }));
    }
    while (lv.buttonViews.length > layer.buttons.length) lv.buttonViews.pop().remove();
    layer.buttons.forEach((b, i) => {
      let button = lv.buttonViews[i];
      if (!button) {
        button = document.createElement("button");
        button.type = "button";
        button.className = "gf-control";
        const words = document.createElement("span");
        words.className = "gf-sr";
        button.appendChild(words);
        button.addEventListener("click", () => act(`press ${lv.id} ${i}`));
        lv.buttons.appendChild(button);
        lv.buttonViews.push(button);
      }
      const words = button.firstChild;
      if (words.textContent !== b.label) words.textContent = b.label;
      if (b.pressed === null) button.removeAttribute("aria-pressed");
      else button.setAttribute("aria-pressed", String(b.pressed));
      // A button that cannot be pressed now stays where the keys find it, said to be unavailable.
      button.setAttribute("aria-disabled", String(!b.enabled));
      place(button, b.box);
    });
    lv.element.dataset.index = index;
  }

  // --- the board as a grid: arrows move between cells, Enter or Space taps the one focused
  function makeGrid(holder, rows, cols) {
    const element = document.createElement("div");
    element.setAttribute("role", "grid");
    element.className = "gf-grid";
    element.setAttribute("aria-rowcount", rows);
    element.setAttribute("aria-colcount", cols);
    const cells = [];
    for (let r = 0; r < rows; r++) {
      const row = document.createElement("div");
      row.setAttribute("role", "row");
      row.setAttribute("aria-rowindex", r + 1);
      const line = [];
      for (let c = 0; c < cols; c++) {
        const cell = document.createElement("div");
        cell.setAttribute("role", "gridcell");
        cell.setAttribute("aria-colindex", c + 1);
        cell.className = "gf-cell";
        cell.tabIndex = -1;
        const words = document.createElement("span");
        words.className = "gf-sr";
        cell.appendChild(words);
        cell.addEventListener("click", () => act(`cell ${r + 1} ${c + 1}`));
        cell.addEventListener("focus", () => { if (grid) { grid.row = r; grid.col = c; roving(); } });
        row.appendChild(cell);
        line.push(cell);
      }
      element.appendChild(row);
      cells.push(line);
    }
    element.addEventListener("keydown", (e) => {
      if (!grid) return;
      let { row, col } = grid;
      switch (e.key) {
        case "ArrowUp": row--; break;
        case "ArrowDown": row++; break;
        case "ArrowLeft": col--; break;
        case "ArrowRight": col++; break;
        case "Home": col = 0; if (e.ctrlKey) row = 0; break;
        case "End": col = grid.cols - 1; if (e.ctrlKey) row = grid.rows - 1; break;
        case "Enter": case " ":
          e.preventDefault();
          act(`cell ${grid.row + 1} ${grid.col + 1}`);
          return;
        default: return;
      }
      e.preventDefault();
      grid.row = Math.min(Math.max(row, 0), grid.rows - 1);
      grid.col = Math.min(Math.max(col, 0), grid.cols - 1);
      roving();
      grid.cells[grid.row][grid.col].focus();
    });
    holder.appendChild(element);
    return { element, rows, cols, cells, row: rows - 1, col: 0 };
  }
  // Only the current cell is in the tab order.
  function roving() {
    for (let r = 0; r < grid.rows; r++)
      for (let c = 0; c < grid.cols; c++) grid.cells[r][c].tabIndex = r === grid.row && c === grid.col ? 0 : -1;
  }

  let selectedBefore = 0;
  function showBoard(board, screenLayer) {
    if (!board) {
      if (grid) { grid.element.remove(); grid = null; }
      return;
    }
    if (!grid || grid.rows !== board.rows || grid.cols !== board.cols || !screenLayer.element.contains(grid.element)) {
      if (grid) grid.element.remove();
      if (!screenLayer.gridHolder) {
        screenLayer.gridHolder = document.createElement("div");
        screenLayer.element.insertBefore(screenLayer.gridHolder, screenLayer.buttons);
      }
      grid = makeGrid(screenLayer.gridHolder, board.rows, board.cols);
      roving();
    }
    grid.element.setAttribute("aria-label", board.label);
    grid.element.setAttribute("aria-busy", String(board.busy));
    place(grid.element, board.box);
    let selected = 0;
    board.cells.forEach((line, r) => line.forEach((c, col) => {
      const cell = grid.cells[r][col];
      if (cell.firstChild.textContent !== c.label) cell.firstChild.textContent = c.label;
      cell.setAttribute("aria-selected", String(c.selected));
      if (c.selected) selected++;
    }));
    if (selected > 0 && selectedBefore === 0) say(board.selectedNote);
    selectedBefore = selected;
  }

  // --- focus: into a dialog when one opens, back to the screen when it closes, to the new
  // screen's first control when the screen changes
  function firstControl(lv) {
    if (!lv) return null;
    if (!lv.dialog && grid && lv.element.contains(grid.element)) return grid.cells[grid.row][grid.col];
    return lv.buttonViews.find((b) => b.getAttribute("aria-disabled") !== "true") || lv.buttonViews[0] || null;
  }

  function render(next) {
    const before = view;
    view = next;
    const screenChanged = !before || before.screen !== next.screen;
    const topBefore = before && before.layers.length ? before.layers[before.layers.length - 1].id : null;
    const countBefore = layerViews.length;
    if (heading.textContent !== next.heading) heading.textContent = next.heading;
    showFigures(next.figures);

    // A layer keeps its elements while its place and kind stay (so the focus in it stays too).
    next.layers.forEach((layer, i) => {
      if (layerViews[i] && (layerViews[i].id !== layer.id || layerViews[i].dialog !== layer.dialog)) {
        for (const lv of layerViews.splice(i)) lv.element.remove();
        if (grid && !layers.contains(grid.element)) grid = null;
      }
      if (!layerViews[i]) layerViews.push(makeLayer(layer.dialog && i > 0));
      showLayer(layerViews[i], layer, i);
    });
    for (const lv of layerViews.splice(next.layers.length)) lv.element.remove();
    if (grid && !layers.contains(grid.element)) grid = null;
    // Under a dialog nothing can be reached.
    layerViews.forEach((lv, i) => { lv.element.inert = i < layerViews.length - 1; });
    showBoard(next.board, layerViews[0] || makeLayer(false));
    root.setAttribute("aria-busy", String(!next.touchable));

    const top = layerViews[layerViews.length - 1];
    const topNow = top ? top.id : null;
    if (screenChanged) say(next.title);
    else if (topNow !== topBefore && layerViews.length > countBefore && top) say(top.title.textContent);
    const focusLost = !root.contains(document.activeElement) || (document.activeElement && document.activeElement.closest("[inert]"));
    if (screenChanged || topNow !== topBefore || (focusLost && document.activeElement !== canvas)) {
      const target = firstControl(top);
      if (target && (root.contains(document.activeElement) || document.activeElement === document.body || wantsFocus)) {
        target.focus();
        wantsFocus = false;
      }
    }
  }

  // The page starts with the keys in this layer, not on the canvas (a mouse or a touch still
  // reaches the canvas, whose own keys take over once it is clicked).
  let wantsFocus = true;

  function refresh() {
    let text;
    try { text = call("gf_web_accessible"); } catch (e) { return; }
    if (!text || text === "null" || text === lastText) return;
    lastText = text;
    render(JSON.parse(text));
  }

  // Paced: at most one look every 100 ms while the game draws, and one after the last frame.
  let timer = null;
  function soon() {
    if (timer) return;
    timer = setTimeout(() => { timer = null; refresh(); }, 100);
  }

  // Keys the layer does not use itself reach the game as the keyboard's: Escape closes a dialog,
  // Ctrl+Z, Ctrl+Y and Ctrl+N undo, redo and deal anew, F1 opens the help.
  const forwarded = { Escape: 305, F1: 303 };
  root.addEventListener("keydown", (e) => {
    let code = forwarded[e.key];
    if (!code && e.ctrlKey && /^[a-z]$/i.test(e.key)) code = 320 + e.key.toLowerCase().charCodeAt(0) - 97;
    if (!code) return;
    e.preventDefault();
    act(`key ${code} ${e.ctrlKey ? 1 : 0} ${e.shiftKey ? 1 : 0}`);
  });

  game.ready.then(() => {
    document.body.appendChild(root);
    canvas.setAttribute("aria-hidden", "true");
    Module.gfDrew = soon;
    refresh();
    // Resizing moves every box; the game draws a new frame then too, but the page may be asleep.
    window.addEventListener("resize", soon);
    game.accessible = () => JSON.parse(call("gf_web_accessible"));
    // The system's wish for less motion, followed while the page is open.
    const motion = window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)");
    if (motion) motion.addEventListener("change", () => Module._gf_web_reduced_motion(motion.matches ? 1 : 0));
  }).catch(() => {});
})();
