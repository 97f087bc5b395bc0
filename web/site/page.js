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

  // A passing notice (8 s); after it, a notice that stays (see lasting) comes back.
  let sayTimer = 0;
  let staying = null;
  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(sayTimer);
    sayTimer = setTimeout(() => {
      if (staying) staying();
      else notice.hidden = true;
    }, 8000);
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
  // A touch screen without a mouse or touchpad (a phone, a tablet): the menu shows no keys.
  if (!matchMedia("(any-pointer: fine)").matches) env.GF_TOUCH_ONLY = "1";
  const query = new URLSearchParams(location.search);
  for (const name of ["seed", "date"]) {
    if (query.has(name)) args.push("--" + name, query.get(name));
  }
  // ?scores=URL: a score service other than this page's own origin.
  if (/^https?:\/\//.test(query.get("scores") || "")) args.push("--scores-url", query.get("scores"));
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
  //
  // Every write gets the next number of the journal's sequence and is in the journal before the
  // game's call returns. Each copy into IndexedDB carries, in the same transaction, the number of
  // the last write it holds; at the next start the copy is read first and only the journal's
  // entries after that number are replayed over it, so a journal older than the copy (local
  // storage reaches the disk on its own schedule) never undoes newer values. One tab writes at
  // a time (a Web Lock); another tab reads what is stored, plays without saving, says so, and can
  // take over. A copy that fails or never finishes, or a write that neither place took, is
  // reported to the game as saving failing, and tried again.
  const JOURNAL = "glimmerfold.journal";
  const COPY_SEQ = "/persist/journal-seq";  // the copy's last write, beside the settings file
  const LOCK = "glimmerfold-store";
  const COPY_TIMEOUT_MS = 8000;
  const TAKEOVER = "glimmerfold.takeover";
  const tabs = typeof BroadcastChannel === "function" ? new BroadcastChannel(LOCK) : null;
  const store = {
    persistent: false,  // kept in IndexedDB (false: in memory only, said once)
    writer: true,       // this tab writes the store (false: another tab does)
    seq: 0,             // the journal's last write
    copied: 0,          // the last write the latest finished copy holds
    pending: {},        // key -> {kind, value, seq}: written, not yet known to be in IndexedDB
    syncing: false,
    again: false,
    syncs: 0,           // copies into IndexedDB finished (tests wait on it)
    copyFails: false,   // the last copy failed or did not finish in time
    journalFails: false,  // local storage refused the journal
    attempt: 0,
    load() {
      try {
        const j = JSON.parse(localStorage.getItem(JOURNAL) || "null");
        if (j && typeof j === "object" && j.pending && typeof j.pending === "object") {
          this.pending = j.pending;
          this.seq = Number(j.seq) || 0;
        }
      } catch (e) { /* no local storage, or a damaged journal: start without one */ }
    },
    // The copy just read from IndexedDB holds every write up to `upTo`: those leave the journal,
    // and new writes are numbered after it.
    adopt(upTo) {
      this.copied = upTo;
      this.seq = Math.max(this.seq, upTo);
      for (const [key, e] of Object.entries(this.pending)) if (!(Number(e.seq) > upTo)) delete this.pending[key];
      if (this.writer) this.save();
    },
    save() {
      try {
        if (Object.keys(this.pending).length) localStorage.setItem(JOURNAL, JSON.stringify({ seq: this.seq, pending: this.pending }));
        else localStorage.removeItem(JOURNAL);
        this.journalFails = false;
      } catch (e) {
        this.journalFails = true;  // full or refused: only the copy into IndexedDB can keep the write
      }
      this.tell();
    },
    journal(kind, key, value) {
      if (!this.persistent || !this.writer) return;
      this.pending[key] = { kind, value, seq: ++this.seq };
      this.save();
      this.sync();
    },
    entries() {
      const list = Object.entries(this.pending).map(([key, e]) => ({ key, kind: e.kind, value: e.value, seq: e.seq }));
      list.sort((a, b) => a.seq - b.seq);
      return JSON.stringify(list);
    },
    savingFails() {
      if (!this.persistent) return false;
      return !this.writer || this.copyFails || (this.journalFails && Object.keys(this.pending).length > 0);
    },
    // Saving starts or stops failing here, on IndexedDB's time: a game loop asleep on a still
    // screen is woken to show it (or take the notice away).
    told: false,
    tell() {
      const fails = this.savingFails();
      if (fails === this.told) return;
      this.told = fails;
      if (window.Module && Module._gf_web_wake) Module._gf_web_wake();
    },
    // Copies the file system into IndexedDB; one copy at a time, another after it when writes
    // came in meanwhile. A write leaves the journal once a copy that began after it is done.
    sync() {
      if (!this.persistent || !this.writer) return;
      if (this.syncing) { this.again = true; return; }
      this.syncing = true;
      this.again = false;
      const upTo = this.seq;
      const attempt = ++this.attempt;
      let over = false;
      const done = (err) => {
        if (over) return;
        over = true;
        clearTimeout(timer);
        if (attempt === this.attempt) this.syncing = false;
        if (err) {
          console.warn("glimmerfold: copying the settings into IndexedDB failed:", err);
          this.copyFails = true;
        } else {
          this.copyFails = false;
          this.copied = Math.max(this.copied, upTo);
          for (const [key, e] of Object.entries(this.pending)) if (e.seq <= upTo) delete this.pending[key];
          if (this.writer) this.save();
          this.syncs++;
        }
        this.tell();
        if (this.again && !this.syncing && this.writer) this.sync();
        if (!this.syncing && this.handOver) this.handOver();
      };
      // A full quota makes IndexedDB abort the copy without a word back: a copy not done in
      // time counts as failed (a later copy tries again).
      const timer = setTimeout(() => done(new Error("no answer from IndexedDB")), COPY_TIMEOUT_MS);
      try {
        FS.writeFile(COPY_SEQ, String(upTo));
        FS.syncfs(false, done);
      } catch (e) {
        done(e);
      }
    },
    // Another tab has taken over: this one stops writing once its copy in flight is done.
    stopWriting(why) {
      if (!this.writer) return;
      this.writer = false;
      lasting(why);
      this.tell();
    },
  };

  // A notice that stays, with a button that lets this tab take over from another.
  function lasting(text, takeOver) {
    clearTimeout(sayTimer);
    staying = () => lasting(text, takeOver);
    notice.textContent = text;
    if (takeOver) {
      const button = document.createElement("button");
      button.textContent = "Play here";
      button.addEventListener("click", () => {
        try { sessionStorage.setItem(TAKEOVER, "1"); } catch (e) { /* then it simply asks again */ }
        location.reload();
      });
      notice.append(" ", button);
    }
    notice.hidden = false;
  }

  // Resolves true once this tab may write the store, false when another tab writes it. A tab
  // that takes over asks the writer to hand over (it finishes its copy, then lets go) and, when
  // no answer comes, takes the lock from it.
  function claimStore() {
    if (!navigator.locks || typeof navigator.locks.request !== "function") return Promise.resolve(true);
    let takeOver = false;
    try {
      takeOver = sessionStorage.getItem(TAKEOVER) === "1";
      sessionStorage.removeItem(TAKEOVER);
    } catch (e) { /* no session storage: no take-over */ }
    return new Promise((resolve) => {
      const hold = (lock) => {
        if (!lock) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        // Held while the page lives, unless handed over to another tab.
        return new Promise((release) => {
          tabs?.addEventListener("message", (e) => {
            if (e.data !== "hand over" || !store.writer) return;
            store.stopWriting("The game is played in another tab now: this tab no longer saves its progress.");
            store.handOver = () => { store.handOver = null; release(); };
            if (!store.syncing) store.handOver();
          });
        });
      };
      const lost = () => {
        store.stopWriting("The game is played in another tab now: this tab no longer saves its progress.");
      };
      if (!takeOver) {
        navigator.locks.request(LOCK, { ifAvailable: true }, hold).catch(lost);
        return;
      }
      tabs?.postMessage("hand over");
      const waited = new AbortController();
      const timer = setTimeout(() => waited.abort(), COPY_TIMEOUT_MS);
      navigator.locks.request(LOCK, { signal: waited.signal }, (lock) => { clearTimeout(timer); return hold(lock); })
        .catch((e) => {
          if (e && e.name === "AbortError" && waited.signal.aborted) navigator.locks.request(LOCK, { steal: true }, hold).catch(lost);
          else lost();
        });
    });
  }

  function readCopySeq() {
    try {
      return Number(FS.readFile(COPY_SEQ, { encoding: "utf8" })) || 0;
    } catch (e) {
      return 0;  // a copy from before the journal's numbers were kept, or none
    }
  }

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
      } else if (!store.writer) {
        lasting("The game is open in another tab: this tab plays without saving its progress.", true);
      }
      Module.removeRunDependency("settings");
    };
    try {
      if (!window.indexedDB) throw new Error("no IndexedDB");
      FS.mkdir("/persist");
      FS.mount(IDBFS, {}, "/persist");
    } catch (e) {
      finish(false, e);
      return;
    }
    claimStore().then((writer) => {
      store.writer = writer;
      FS.syncfs(true, (err) => {
        if (!err) store.adopt(readCopySeq());
        finish(!err, err);
      });
    });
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
  // Not before the runtime is up: the export exists before it can be called (a resize while the
  // page loads).
  for (const type of ["pointerdown", "touchstart", "keydown", "wheel", "resize"]) {
    window.addEventListener(type, () => { if (Module.calledRun && Module._gf_web_wake) Module._gf_web_wake(); }, { passive: true });
  }

  // The browser's long-press menu, double-tap zoom and scrolling never reach the game's canvas
  // (the page outside it may still be zoomed).
  for (const type of ["contextmenu", "gesturestart", "dblclick", "touchmove"]) canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });

  // The browser's back (a phone's back button) is the game's back key while the game has
  // somewhere to go back to: the page keeps one history entry of its own above the page it was
  // opened from, and takes it again after each back. On the menu with nothing open, back leaves
  // the page as it would leave an app.
  const BACK_ENTRY = { glimmerfold: "game" };
  function keepBackEntry() {
    if (!(history.state && history.state.glimmerfold === "game")) history.pushState(BACK_ENTRY, "");
  }
  window.addEventListener("popstate", () => {
    if (!Module.calledRun || !Module._gf_web_back) return;
    let atMenu = false;
    try {
      const s = JSON.parse(call("gf_web_state"));
      atMenu = s && s.scene === "menu" && s.dialogs.length === 0;
    } catch (e) { /* not started: leave as the browser does */ }
    if (atMenu) { history.back(); return; }
    Module._gf_web_back();
    keepBackEntry();
  });
  ready.then(keepBackEntry, () => {});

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
