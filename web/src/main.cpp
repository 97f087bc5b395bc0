// The game in the browser: the engine with its SDL backends in the page's canvas, stepped by the
// runners' driver once per 1/60 s of the page's clock from the browser's animation frames, and
// the calls the page makes into it (life cycle, automation).
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchGame.h"
#include "runner/AccessibleScreen.h"
#include "runner/Driver.h"
#include "runner/GameProbe.h"
#include "runner/GameScriptHost.h"
#include "runner/Options.h"
#include "runner/Script.h"
#include "runner/SdlInput.h"
#include "runner/WindowEvents.h"
#include "engine/assets/FileSystem.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Services.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "game/app/AppDelegate.h"
#include "game/base/Catalogue.h"
#include "game/board/DealPar.h"
#include "game/board/BoardLayer.h"
#include "game/state/Profile.h"
#include "game/state/ScoreClient.h"
#include "web/src/WebScoreTransport.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"
#include "web/src/WebBridge.h"
#include "web/src/WebStore.h"

namespace gf::web {
namespace {
// Where the page mounted the file system that it copies into IndexedDB.
constexpr const char* kStorePath = "/persist/glimmerfold/settings.db";

double seconds() { return emscripten_get_now() / 1000.0; }

// clang-format off
EM_JS(int, gf_page_store_persistent, (), { return Module.gfStore && Module.gfStore.persistent ? 1 : 0; });
EM_JS(void, gf_page_started, (int ok, const char* why), {
    if (Module.gfStarted) Module.gfStarted(!!ok, UTF8ToString(why));
});
// A deal's par is found by a Web Worker of the page with its own instance of the solver
// (par-worker.js, glimmerfold-par.js), so that no frame waits for it; its answer comes back
// through gf_web_par_found. A browser that cannot start the worker shows no par.
EM_JS(void, gf_page_find_par, (double deal, int part, int rows, int cols, int endBonus, double nodes, double seconds), {
    if (!Module.gfParWorker) {
        try {
            Module.gfParWorker = new Worker("par-worker.js");
        } catch (e) {
            console.warn("glimmerfold: no par worker:", e);
            Module.gfParWorker = { postMessage() {} };
            return;
        }
        Module.gfParWorker.onmessage = (e) => {
            const d = e.data;
            Module._gf_web_par_found(d.deal, d.part, d.rows, d.cols, d.endBonus, d.par);
        };
        Module.gfParWorker.onerror = (e) => console.warn("glimmerfold: the par worker failed:", e.message);
    }
    Module.gfParWorker.postMessage({deal, part, rows, cols, endBonus, nodes, seconds});
});
// Marks on the page's performance timeline, for the benchmarks.
EM_JS(void, gf_page_mark, (const char* name), { performance.mark(UTF8ToString(name)); });
// The browser's prefers-reduced-motion (the page tells the game when it changes).
EM_JS(int, gf_page_prefers_reduced_motion, (), {
    return window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});
// The look the browser asks for: high contrast (2) before a light scheme (1), else the night (0).
EM_JS(int, gf_page_system_theme, (), {
    if (!window.matchMedia) return 0;
    if (matchMedia("(prefers-contrast: more)").matches || matchMedia("(forced-colors: active)").matches) return 2;
    return matchMedia("(prefers-color-scheme: light)").matches ? 1 : 0;
});
// The first of the browser's languages that the game speaks, as an index into gameLanguages()
// (en, de, fr, es, ru), or -1 when it speaks none of them.
EM_JS(int, gf_page_language, (), {
    const all = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
    const known = ["en", "de", "fr", "es", "ru"];
    for (const l of all) {
        const i = known.indexOf(String(l).slice(0, 2).toLowerCase());
        if (i >= 0) return i;
    }
    return -1;
});
std::string pageLanguage() {
    const int i = gf_page_language();
    return i >= 0 && i < static_cast<int>(gameLanguages().size()) ? gameLanguages()[static_cast<std::size_t>(i)] : "";
}
// Something on the screen changed: the page's accessible layer looks again (it paces itself).
EM_JS(void, gf_page_drew, (), { if (Module.gfDrew) Module.gfDrew(); });
// clang-format on
}  // namespace

class WebApp {
public:
    explicit WebApp(const desktop::Options& o) : o_(o) {}

    bool start(std::string& why) {
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return why = SDL_GetError(), false;
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH);
        if (cssW < 1 || cssH < 1) cssW = o_.size.width, cssH = o_.size.height;
        window_ = SDL_CreateWindow("glimmerFold", 0, 0, static_cast<int>(cssW), static_cast<int>(cssH),
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return why = SDL_GetError(), false;
        renderer_ = SdlRenderer::createForWindow(window_, engine_.getView(), true);
        if (!renderer_) return why = SDL_GetError(), false;
        sound_ = std::make_unique<SdlAudio>();
        audio_ = std::make_unique<desktop::TappedAudio>(sound_.get());
        GlobalPlatform::setBridge(&platform_);

        if (gf_page_store_persistent()) {
            auto web = std::make_unique<WebStore>(std::make_unique<SqliteStore>(kStorePath));
            web->replayJournal();
            store_ = std::move(web);
        } else {
            store_ = std::make_unique<MemoryStore>();
        }
        engine_.setSettingsStore(store_.get());
        engine_.setRenderer(renderer_.get());
        engine_.setAudio(audio_.get());
        FileSystem::setResourceRoot("/");

        Size frame = frameSize();
        engine_.getView().setFrameSize(frame);
        DealPar::setFinder([](const DealPar::Key& key, long long nodes, double limit) {
            gf_page_find_par(key.deal, static_cast<int>(key.part), key.rows, key.cols, key.endBonus ? 1 : 0,
                             static_cast<double>(nodes), limit);
        });
        DealPar::configure(DealPar::Mode::Elsewhere, o_.par.value_or(DealPar::kPlayBudget), 60.0);
        AppDelegate::fixedSeed = o_.seed ? o_.seed : std::optional<std::uint32_t>(static_cast<std::uint32_t>(Clock::nowSeconds()));
        if (o_.date) Clock::setFixedDate(*o_.date);
        if (o_.deal) Profile::requestedDeal = *o_.deal;
        if (!o_.openDeal.empty()) Profile::linkedDeal = o_.openDeal;
        Profile::systemPrefersReducedMotion = o_.reducedMotion || gf_page_prefers_reduced_motion();
        Profile::systemTheme = gf_page_system_theme();
        Profile::languageForThisRun = o_.language;
        Profile::systemLanguage = pageLanguage();
        for (int t = 0; t < 3; ++t)
            if (o_.theme == Profile::kThemeNames[t]) Profile::themeForThisRun = t;
        engine_.launch(&delegate_);
        // The leaderboards: the page's own origin unless a service was chosen (?scores=URL).
        ScoreClient::setTransport(&scores_);
        if (!o_.scoresUrl.empty()) ScoreClient::setServiceUrl(o_.scoresUrl);
        else if (ScoreClient::serviceUrl().empty()) ScoreClient::setServiceUrl(pageOrigin());
        if (!o_.playerName.empty()) ScoreClient::setPlayerName(o_.playerName);
        ScoreClient::flush();
        pacer_.start(seconds());
        return true;
    }

    // One round of the loop (an animation frame of the browser, or the end of a sleep): the quiet
    // steps slept through, the queued events, then the steps that are due.
    void frame() {
        if (quietSteps_ > 0 && !events_.inBackground()) {
            // Taken before the input that woke the loop, so that game time and the input's frame
            // are what a loop running every 1/60 s would give.
            const double now = seconds();
            for (; quietSteps_ > 0 && pacer_.quietDue(now) && !engine_.isEnded(); --quietSteps_) {
                stepOnce();
                pacer_.steppedQuietly();
            }
            quietSteps_ = 0;
        }
        followCanvas();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        const double now = seconds();
        if (events_.inBackground() || engine_.isEnded()) {
            pacer_.start(now);
            return;
        }
        if (now < pacer_.nextDue()) return;
        for (; pacer_.due(now) && !engine_.isEnded(); pacer_.stepped()) stepOnce();
        pacer_.endRound(now);
        // A still screen needs no animation frames (each costs the page a round of the browser's
        // rendering pipeline): while nothing will change, the loop sleeps until the step that
        // may change something, or until the page wakes it on input.
        quietSteps_ = desktop::FramePacer::quietSteps(engine_.quietFor());
        if (quietSteps_ > 0) sleep(pacer_.nextDue() + quietSteps_ * desktop::kFramePeriod - seconds());
    }

    // Input came (a touch, a click, a key): a sleeping loop runs again at once.
    // Back as a keyboard's Escape does it: a dialog closes as its close button does, the level
    // mode pauses, the classic and survival screens go to the menu as their button does (saving).
    void back() {
        engine_.queueKeyPressed(gf::KeyCode::EscapeKey);
        engine_.queueKeyReleased(gf::KeyCode::EscapeKey);
        wake();
    }

    void wake() {
        if (!sleeping_) return;
        sleeping_ = false;
        emscripten_clear_timeout(sleepTimer_);
        emscripten_set_main_loop_arg(&WebApp::loop, this, 0, false);
    }

    static void loop(void* app) { static_cast<WebApp*>(app)->frame(); }

    // The page was hidden (a phone's home button, another tab) or shown again.
    void setVisible(bool visible) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = SDL_GetWindowID(window_);
        ev.window.event = visible ? SDL_WINDOWEVENT_SHOWN : SDL_WINDOWEVENT_MINIMIZED;
        handle(ev);
        if (!visible && store_) store_->flush();
        pacer_.start(seconds());
        quietSteps_ = 0;
        wake();
    }

    // Runs script lines as the desktop's --script does; {status, out, err}.
    std::string command(const std::string& lines) {
        followCanvas();
        desktop::GameScriptHost host(engine_, audio_.get(), &platform_, [this](const std::string& file, std::string& error) {
            SurfacePtr shot = renderSceneToSurface(engine_, static_cast<int>(engine_.getView().getFrameSize().width),
                                                   static_cast<int>(engine_.getView().getFrameSize().height));
            error = shot ? savePng(shot.get(), file) : "cannot draw offscreen: " + std::string(SDL_GetError());
            return error.empty();
        });
        std::istringstream in(lines);
        std::ostringstream out, err;
        int status = desktop::runScript(in, "command", host, out, err);
        pacer_.start(seconds());  // the commands stepped game time of their own
        quietSteps_ = 0;
        wake();
        return nlohmann::ordered_json{{"status", status}, {"out", out.str()}, {"err", err.str()}}.dump();
    }

    std::string state() {
        followCanvas();
        return desktop::stateLine(engine_, audio_.get(), &platform_);
    }

    // The screen in words for the page's accessible layer, its boxes in the canvas's CSS pixels.
    std::string accessible() {
        followCanvas();
        return desktop::accessibleScreen(engine_, [this](Vec2 design) { return toCanvas(design); });
    }
    // A touch the accessible layer asks for ("" when it was queued, else why not).
    std::string act(const std::string& what) {
        std::string error = desktop::accessibleAct(engine_, what);
        if (error.empty()) wake();
        return error;
    }

    // The centre and the rectangle of a widget (or "cell R C") in the canvas's CSS pixels from its
    // top-left corner, whether touches reach the game now, and the frame it was asked at.
    std::string where(const std::string& what) {
        Rect design;
        std::string error;
        int row = 0, col = 0;
        char extra = 0;
        followCanvas();
        if (std::sscanf(what.c_str(), "cell %d %d %c", &row, &col, &extra) == 2) {
            desktop::GameScriptHost host(engine_, nullptr, nullptr, nullptr);
            if (!host.cellRect(row, col, design, error)) return nlohmann::json{{"error", error}}.dump();
        } else if (!desktop::findPressRect(engine_, what, design)) {
            return nlohmann::json{{"error", "no visible widget named '" + what + "'"}}.dump();
        }
        const Vec2 topLeft = engine_.getView().designToPixel({design.origin.x, design.origin.y + design.size.height});
        const Vec2 bottomRight = engine_.getView().designToPixel({design.origin.x + design.size.width, design.origin.y});
        Size frame = engine_.getView().getFrameSize();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        double sx = w > 0 ? w / frame.width : 1, sy = h > 0 ? h / frame.height : 1;
        const double left = topLeft.x * sx, top = topLeft.y * sy;
        const double width = (bottomRight.x - topLeft.x) * sx, height = (bottomRight.y - topLeft.y) * sy;
        // Whether a touch there now reaches the game: not while the screens fade, nor in the background.
        const bool touchable = engine_.isAnimating() && !engine_.isInTransition();
        return nlohmann::json{{"x", left + width / 2}, {"y", top + height / 2}, {"left", left}, {"top", top},
                              {"width", width}, {"height", height}, {"touchable", touchable},
                              {"frame", engine_.getFrameCount()}}
            .dump();
    }

    // A design point in the canvas's CSS pixels from its top-left corner.
    Vec2 toCanvas(Vec2 design) {
        Vec2 px = engine_.getView().designToPixel(design);
        Size frame = engine_.getView().getFrameSize();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const double sx = w > 0 ? w / frame.width : 1, sy = h > 0 ? h / frame.height : 1;
        return {static_cast<float>(px.x * sx), static_cast<float>(px.y * sy)};
    }

    // For the benchmarks: the running board laid with one group of 17 yellow tiles in its
    // bottom-left corner (false without a board); whether a burst is still going on; the wall
    // milliseconds of each step from now on (start) or up to now (stop).
    bool laySeventeen() {
        BoardLayer* board = desktop::runningBoard(engine_);
        if (!board) return false;
        const auto kinds = bench::seventeenBoard(board->rowCount, board->colCount);
        board->layBoard(kinds.data(), static_cast<int>(kinds.size()));
        return true;
    }
    bool burstRunning() {
        BoardLayer* board = desktop::runningBoard(engine_);
        return board && bench::burstRunning(*board);
    }
    std::uint64_t framesDrawn() const { return renderer_ ? renderer_->framesDrawn() : 0; }
    std::string stepTimes(bool start) {
        timing_ = start;
        nlohmann::json out = stepMs_;
        stepMs_.clear();
        return out.dump();
    }

private:
    void handle(const SDL_Event& ev) {
        if (renderer_ && desktop::WindowEvents::needsWholeFrame(ev)) renderer_->invalidate();
        switch (events_.handle(ev)) {
            case desktop::WindowEvents::Outcome::Resized:
                // The frame follows the canvas; the resolution policy chosen at launch stays.
                engine_.getView().setFrameSize(frameSize());
                break;
            case desktop::WindowEvents::Outcome::Quit: events_.quit(); break;
            default: break;
        }
    }

    Size frameSize() { return desktop::followWindow(*renderer_, window_, input_); }

    // The view takes the canvas's size, and the screens are laid out for it, as soon as anything
    // of the game runs after it changed: the canvas is resized in the page's resize event, while
    // the SDL event that reports it waits for the loop's next round, which a sleeping loop or a
    // busy machine puts off.
    void followCanvas() {
        const Size now = frameSize();
        const Size frame = engine_.getView().getFrameSize();
        if (now.width == frame.width && now.height == frame.height) return;
        renderer_->invalidate();
        Node::markSceneChanged();
        engine_.getView().setFrameSize(now);
        engine_.followCanvas();
    }

    desktop::Options o_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudio> sound_;
    WebScoreTransport scores_;
    std::unique_ptr<desktop::TappedAudio> audio_;  // notes what was played, for the state line
    WebBridge bridge_;
    desktop::TappedPlatform platform_{&bridge_};
    std::unique_ptr<SettingsStore> store_;
    AppDelegate delegate_;
    Engine engine_;
    desktop::SdlInput input_{engine_};
    desktop::WindowEvents events_{engine_, input_};
    void stepOnce() {
        const std::uint64_t drawn = renderer_->framesDrawn();
        const double start = seconds();
        driver_.step();
        if (timing_) stepMs_.push_back((seconds() - start) * 1000.0);
        if (renderer_->framesDrawn() != drawn) gf_page_drew();
        if (!firstDrawn_ && renderer_->framesDrawn() != drawn) {
            firstDrawn_ = true;
            gf_page_mark("glimmerfold-first-frame");
        }
        if (!menuSeen_ && desktop::sceneKind(engine_) == "menu") {
            menuSeen_ = true;
            gf_page_mark("glimmerfold-menu");
        }
    }

    void sleep(double forSeconds) {
        emscripten_cancel_main_loop();
        sleeping_ = true;
        sleepTimer_ = emscripten_set_timeout([](void* app) { static_cast<WebApp*>(app)->wake(); },
                                             std::max(1.0, std::ceil(forSeconds * 1000.0)), this);
    }

    desktop::Driver driver_{engine_};
    desktop::FramePacer pacer_;
    bool firstDrawn_ = false, menuSeen_ = false;
    int quietSteps_ = 0;      // steps the loop sleeps through: nothing changes in them
    bool sleeping_ = false;   // the loop waits for its timer or for input
    long sleepTimer_ = 0;
    bool timing_ = false;
    std::vector<double> stepMs_;
};

WebApp* gApp = nullptr;
std::string gReply;  // the last answer handed to the page

const char* reply(std::string text) {
    gReply = std::move(text);
    return gReply.c_str();
}
}  // namespace gf::web

using gf::web::gApp;
using gf::web::reply;

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* gf_web_command(const char* lines) {
    return reply(gApp ? gApp->command(lines) : R"({"status":3,"out":"","err":"the game has not started"})");
}
EMSCRIPTEN_KEEPALIVE const char* gf_web_state() { return reply(gApp ? gApp->state() : "null"); }
EMSCRIPTEN_KEEPALIVE const char* gf_web_accessible() { return reply(gApp ? gApp->accessible() : "null"); }
EMSCRIPTEN_KEEPALIVE const char* gf_web_act(const char* what) {
    return reply(gApp ? gApp->act(what) : "the game has not started");
}
EMSCRIPTEN_KEEPALIVE const char* gf_web_where(const char* what) {
    return reply(gApp ? gApp->where(what) : R"({"error":"the game has not started"})");
}
EMSCRIPTEN_KEEPALIVE int gf_web_bench_lay17() { return gApp && gApp->laySeventeen() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double gf_web_frames_drawn() { return gApp ? static_cast<double>(gApp->framesDrawn()) : 0; }
EMSCRIPTEN_KEEPALIVE int gf_web_bench_running() { return gApp && gApp->burstRunning() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* gf_web_step_times(int start) { return reply(gApp ? gApp->stepTimes(start) : "[]"); }
EMSCRIPTEN_KEEPALIVE void gf_web_reduced_motion(int reduce) {
    Profile::systemPrefersReducedMotion = reduce != 0;
    Profile::applyMotionSetting();
}
EMSCRIPTEN_KEEPALIVE void gf_web_wake() {
    if (gApp) gApp->wake();
}
// The browser's back (a phone's back button): the game's way back, as a keyboard's Escape.
EMSCRIPTEN_KEEPALIVE void gf_web_back() {
    if (gApp) gApp->back();
}
// The page's par worker answers for a deal.
EMSCRIPTEN_KEEPALIVE void gf_web_par_found(double deal, int part, int rows, int cols, int endBonus, int par) {
    DealPar::found({static_cast<std::uint32_t>(deal), static_cast<std::uint32_t>(part), rows, cols, endBonus != 0}, par);
    if (gApp) gApp->wake();  // a result screen waiting for it shows it now
}
EMSCRIPTEN_KEEPALIVE void gf_web_visibility(int visible) {
    if (gApp) gApp->setVisible(visible != 0);
}
}

int main(int argc, char** argv) {
    gf::web::gf_page_mark("glimmerfold-main");
    // The page passes the query's seed and date (for tests) as the desktop program's flags.
    auto parsed = gf::desktop::parseOptions(argc, argv);
    if (!parsed.error.empty()) std::fprintf(stderr, "glimmerfold: %s (ignored)\n", parsed.error.c_str());
    static gf::web::WebApp app(parsed.error.empty() ? parsed.options : gf::desktop::Options{});
    std::string why;
    if (!app.start(why)) {
        gf::web::gf_page_started(0, why.c_str());
        return 1;
    }
    gApp = &app;
    gf::web::gf_page_started(1, "");
    emscripten_set_main_loop_arg(&gf::web::WebApp::loop, &app, 0, false);
    return 0;
}
