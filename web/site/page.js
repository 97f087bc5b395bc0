// The page around the game: checks what the browser can do, shows the download's progress,
// keeps the settings in IndexedDB, tells the game when the page is hidden or shown, registers
// the service worker that lets the game play offline, and offers window.glimmerfold to tests.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const loadingText = document.getElementById("loading-text");
  const loadingBar = document.getElementById("loading-bar");
  const notice = document.getElementById("notice");

  function fatal(text) {
    const div = document.createElement("div");
    div.className = "fatal";
    div.textContent = text;
    document.body.appendChild(div);
    loading.classList.add("gone");
  }

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
    setTimeout(() => { notice.hidden = true; }, 8000);
  }

  // What the game cannot run without, said in words.
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fatal("glimmerFold needs WebAssembly, which this browser does not offer. A current Chrome, Firefox, Safari or Edge runs it.");
    return;
  }
  const probe = document.createElement("canvas");
  if (!(probe.getContext("webgl") || probe.getContext("experimental-webgl"))) {
    fatal("glimmerFold draws with WebGL, which this browser has turned off or does not offer. Turn on hardware acceleration or try another browser.");
    return;
  }

  // ?seed=N&date=YYYY-MM-DD fix the tiles dealt and the daily bonus's day, as the desktop
  // program's flags do.
  const args = [];
  const env = {};
  if (new URLSearchParams(location.search).has("quiet")) env.SDL_AUDIODRIVER = "dummy";
  const query = new URLSearchParams(location.search);
  for (const name of ["seed", "date"]) {
    if (query.has(name)) args.push("--" + name, query.get(name));
  }
  // A link to a deal (?deal=ID or #deal=ID) opens it in the classic mode; the game asks before it
  // drops a classic game in progress. The id leaves the address bar, so that a reload does not
  // ask again.
  const linked = query.get("deal") || new URLSearchParams(location.hash.replace(/^#/, "")).get("deal");
  if (linked) {
    args.push("--open-deal", linked);
    const clean = new URL(location.href);
    clean.searchParams.delete("deal");
    clean.hash = "";
    history.replaceState(null, "", clean.toString());
  }

  // --- The settings store: the game's SQLite file on a file system copied into IndexedDB, and a
  // journal in local storage of the writes whose copy has not finished (see WebStore.h).
  const JOURNAL = "glimmerfold.journal";
  const store = {
    persistent: false,
    seq: 0,
    pending: {},      // key -> {kind, value, seq}: written, not yet known to be in IndexedDB
    syncing: false,
    again: false,
    syncs: 0,         // copies into IndexedDB finished (tests wait on it)
    load() {
      try {
        const j = JSON.parse(localStorage.getItem(JOURNAL) || "null");
        if (j && typeof j === "object" && j.pending && typeof j.pending === "object") {
          this.pending = j.pending;
          this.seq = Number(j.seq) || 0;
        }
      } catch (e) { /* no local storage, or a damaged journal: start without one */ }
    },
    save() {
      try {
        if (Object.keys(this.pending).length) localStorage.setItem(JOURNAL, JSON.stringify({ seq: this.seq, pending: this.pending }));
        else localStorage.removeItem(JOURNAL);
      } catch (e) { /* full or refused: the copy into IndexedDB still runs */ }
    },
    journal(kind, key, value) {
      if (!this.persistent) return;
      this.pending[key] = { kind, value, seq: ++this.seq };
      this.save();
      this.sync();
    },
    entries() {
      const list = Object.entries(this.pending).map(([key, e]) => ({ key, kind: e.kind, value: e.value, seq: e.seq }));
      list.sort((a, b) => a.seq - b.seq);
      return JSON.stringify(list);
    },
    // Copies the file system into IndexedDB; one copy at a time, another after it when writes
    // came in meanwhile. A write leaves the journal once a copy that began after it is done.
    sync() {
      if (!this.persistent) return;
      if (this.syncing) { this.again = true; return; }
      this.syncing = true;
      this.again = false;
      const upTo = this.seq;
      FS.syncfs(false, (err) => {
        this.syncing = false;
        if (err) {
          console.warn("glimmerfold: copying the settings into IndexedDB failed:", err);
        } else {
          for (const [key, e] of Object.entries(this.pending)) if (e.seq <= upTo) delete this.pending[key];
          this.save();
          this.syncs++;
        }
        if (this.again) this.sync();
      });
    },
  };

  function mountStore() {
    Module.addRunDependency("settings");
    let done = false;
    const finish = (persistent, why) => {
      if (done) return;
      done = true;
      store.persistent = persistent;
      if (!persistent) {
        console.warn("glimmerfold: settings kept in memory only:", why);
        say("This browser does not let the game keep its settings (private browsing?): progress lasts until the page is closed.");
      }
      Module.removeRunDependency("settings");
    };
    try {
      if (!window.indexedDB) throw new Error("no IndexedDB");
      FS.mkdir("/persist");
      FS.mount(IDBFS, {}, "/persist");
      FS.syncfs(true, (err) => finish(!err, err));
    } catch (e) {
      finish(false, e);
    }
  }
  store.load();

  // --- The download's progress. The packaged content reports "... (loaded/total)".
  function status(text) {
    if (!text) return;
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (m && Number(m[2]) > 0) {
      const part = Number(m[1]) / Number(m[2]);
      loadingBar.style.width = Math.round(part * 100) + "%";
      loadingText.textContent = "Downloading… " + Math.round(part * 100) + "%";
    } else {
      loadingText.textContent = text.replace(/\.\.\./g, "…");
    }
  }

  let resolveReady, rejectReady;
  const ready = new Promise((res, rej) => { resolveReady = res; rejectReady = rej; });

  window.Module = {
    canvas,
    arguments: args,
    gfStore: store,
    preRun: [mountStore, () => Object.assign(ENV, env)],
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    setStatus: status,
    monitorRunDependencies: (left) => { if (left === 0) status("Starting…"); },
    gfStarted(ok, why) {
      if (!ok) {
        fatal("glimmerFold could not start: " + why);
        rejectReady(new Error(why));
        return;
      }
      loading.classList.add("gone");
      canvas.focus();
      resolveReady();
    },
    onAbort(what) {
      fatal("glimmerFold stopped: " + what);
      rejectReady(new Error(String(what)));
    },
  };

  // --- The life cycle: a hidden page is the app in the background (the board in play is saved),
  // a page shown again is the app coming back. A page being closed is hidden first.
  function visibility() {
    if (Module.calledRun && Module._gf_web_visibility) Module._gf_web_visibility(document.visibilityState === "visible" ? 1 : 0);
  }
  document.addEventListener("visibilitychange", visibility);
  window.addEventListener("pagehide", () => { if (Module._gf_web_visibility) Module._gf_web_visibility(0); });
  window.addEventListener("pageshow", (e) => { if (e.persisted) visibility(); });

  // Input wakes the game's loop from its slower pace on a still screen (after the canvas's own
  // handlers have queued the event).
  // A new size of the window wakes it too, so that the next frame is drawn at the canvas's new size.
  for (const type of ["pointerdown", "touchstart", "keydown", "wheel", "resize"]) {
    window.addEventListener(type, () => { if (Module._gf_web_wake) Module._gf_web_wake(); }, { passive: true });
  }

  // The browser's long-press menu and double-tap zoom never reach the game's canvas.
  for (const type of ["contextmenu", "gesturestart", "dblclick"]) document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

  // --- Automation: the desktop program's script lines, its state line, and where a widget or a
  // board cell is on the page, in CSS pixels.
  function call(name, arg) {
    const fn = Module.cwrap(name, "string", arg === undefined ? [] : ["string"]);
    return arg === undefined ? fn() : fn(arg);
  }
  window.glimmerfold = {
    ready,
    store,
    command(line) { return JSON.parse(call("gf_web_command", String(line))); },
    state() { return JSON.parse(call("gf_web_state")); },
    where(name) {
      const r = JSON.parse(call("gf_web_where", String(name)));
      if (r.error) throw new Error(r.error);
      const box = canvas.getBoundingClientRect();
      return {
        x: box.left + r.x, y: box.top + r.y,
        rect: { left: box.left + r.left, top: box.top + r.top, width: r.width, height: r.height },
        touchable: r.touchable, frame: r.frame,
      };
    },
  };

  // --- Offline play and installing: the service worker caches this version's files.
  if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "127.0.0.1" || location.hostname === "localhost")) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("glimmerfold: no offline copy:", e));
  }

  const script = document.createElement("script");
  script.src = "glimmerfold.js";
  script.onerror = () => fatal("glimmerFold could not be downloaded. Check the connection and reload the page.");
  document.body.appendChild(script);
})();
