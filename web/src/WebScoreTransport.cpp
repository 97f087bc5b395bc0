// Requests to the score service through fetch().
#include "web/src/WebScoreTransport.h"

#include <emscripten.h>

#include <cstdlib>

namespace gf::web {

namespace {
// A request is filed under a fresh id and handed to the page's fetch(); its answer comes back
// through the exported C function at the end, which reaches the transport through this pointer.
// The answer then waits in a queue until poll() runs its callback, so no callback runs inside the
// browser's promise handler.
WebScoreTransport* gTransport = nullptr;

// clang-format off
// A JSON request; its answer (status and text, or -1 without one) goes back to the game.
EM_JS(void, gf_score_fetch, (int id, const char* method, const char* url, const char* body), {
    const m = UTF8ToString(method);
    const init = { method: m, headers: { "Content-Type": "application/json" }, cache: "no-store" };
    if (m === "POST") init.body = UTF8ToString(body);
    const controller = typeof AbortController === "function" ? new AbortController() : null;
    if (controller) { init.signal = controller.signal; setTimeout(() => controller.abort(), 30000); }
    fetch(UTF8ToString(url), init)
        .then((r) => r.text().then((t) => [r.status, t]))
        .catch(() => [-1, ""])
        .then(([status, text]) => {
            const p = stringToNewUTF8(text);
            Module._gf_web_score_answered(id, status, p);
            _free(p);
        });
});
EM_JS(char*, gf_page_origin, (), { return stringToNewUTF8(location.origin || ""); });
// clang-format on
}  // namespace

void WebScoreTransport::send(const std::string& method, const std::string& url, const std::string& body, Done done) {
    gTransport = this;
    const int id = next_++;
    // Filed before the fetch starts, because the answer is matched to its callback by id alone.
    open_[id] = std::move(done);
    gf_score_fetch(id, method.c_str(), url.c_str(), body.c_str());
}

void WebScoreTransport::answered(int id, int status, const char* body) {
    const auto it = open_.find(id);
    // An id that is no longer open is ignored, so a callback is queued at most once.
    if (it == open_.end()) return;
    ready_.push_back({std::move(it->second), ScoreAnswer{status, body ? body : ""}});
    open_.erase(it);
}

void WebScoreTransport::poll() {
    std::vector<std::pair<Done, ScoreAnswer>> ready;
    // The queue is emptied before the callbacks run: an answer queued meanwhile waits for the next
    // poll() and cannot disturb this loop.
    ready.swap(ready_);
    for (auto& [done, answer] : ready) done(answer);
}

std::string pageOrigin() {
    char* origin = gf_page_origin();
    std::string out = origin ? origin : "";
    // stringToNewUTF8 allocates with malloc, so the copy is freed here.
    free(origin);
    return out;
}

}  // namespace gf::web

extern "C" EMSCRIPTEN_KEEPALIVE void gf_web_score_answered(int id, int status, const char* body) {
    if (gf::web::gTransport) gf::web::gTransport->answered(id, status, body);
}
