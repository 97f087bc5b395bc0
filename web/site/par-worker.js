// The page's worker for the par of a deal: the solver in a module of its own (glimmerfold-par.js),
// so that the game's frames never wait for it. Each message names a deal and a budget; the answer
// is the same message with its par. Deals are found one at a time, in the order asked.
"use strict";
const waiting = [];
let started = false;

function answer(m) {
  const par = self.Module._gf_par_find(m.deal, m.part, m.rows, m.cols, m.endBonus, m.nodes, m.seconds);
  self.postMessage({ ...m, par });
}

self.Module = {
  onRuntimeInitialized() {
    started = true;
    for (const m of waiting.splice(0)) answer(m);
  },
};
self.onmessage = (e) => (started ? answer(e.data) : waiting.push(e.data));
importScripts("glimmerfold-par.js");
