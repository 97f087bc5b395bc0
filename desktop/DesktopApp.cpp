// The program's assembly and its frame loops (headless and windowed).
#include "desktop/DesktopApp.h"
#include "desktop/WindowPlace.h"

#include "desktop/CurlScoreTransport.h"
#include "game/state/ScoreClient.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>

#include "desktop/Bot.h"
#include "runner/Driver.h"
#include "desktop/FrameStats.h"
#include "runner/GameProbe.h"
#include "runner/GameScriptHost.h"
#include "desktop/InputFile.h"
#include "desktop/Monkey.h"
#include "desktop/Recorder.h"
#include "runner/Script.h"
#include "desktop/SolveCommand.h"
#include "desktop/InputProbe.h"
#include "desktop/ResourceRoot.h"
#include "runner/SdlInput.h"
#include "runner/WindowEvents.h"
#include "engine/assets/FileSystem.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlPictureDecoder.h"
#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "engine/store/WriteLogStore.h"
#include "game/app/AppDelegate.h"
#include "game/base/VisibleRect.h"
#include "game/board/DealPar.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#ifndef GF_PACKAGE_DATADIR
#define GF_PACKAGE_DATADIR ""
#endif
#ifndef GF_DATADIR
#define GF_DATADIR ""
#endif

namespace gf::desktop {

namespace {
// The smallest window every screen still works in (set on the window; --size may ask for less
// only without one).
constexpr int kMinWindowWidth = 270;
constexpr int kMinWindowHeight = 360;

bool probeWanted() {
    const char* v = std::getenv("GF_INPUT_PROBE");
    return v && *v && std::strcmp(v, "0") != 0;
}

std::string storePath(const Options& options) { return options.store.empty() ? SqliteStore::defaultPath() : options.store; }

// GF_STORE_WRITE_LOG_FD=N: every write the store acknowledges is logged to descriptor N (the
// crash tests read it); -1 when unset or not an open descriptor.
int storeWriteLogFd() {
    const char* v = std::getenv("GF_STORE_WRITE_LOG_FD");
    if (!v || !*v) return -1;
    char* end = nullptr;
    long fd = std::strtol(v, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1000000 || ::fcntl(static_cast<int>(fd), F_GETFL) == -1) {
        std::fprintf(stderr, "glimmerfold: GF_STORE_WRITE_LOG_FD=%s is not an open file descriptor; no write log\n", v);
        return -1;
    }
    // Programs the game starts (a browser) do not inherit it.
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

// The player's settings file; the check screen never touches it.
std::unique_ptr<SettingsStore> makeStore(const Options& options) {
    if (probeWanted()) return std::make_unique<MemoryStore>();
    std::unique_ptr<SettingsStore> store = std::make_unique<SqliteStore>(storePath(options));
    if (int fd = storeWriteLogFd(); fd >= 0) return std::make_unique<WriteLogStore>(std::move(store), fd);
    return store;
}

// The one way to the score service, for the program's life.
CurlScoreTransport& scoreTransport() {
    static CurlScoreTransport transport;
    return transport;
}

// Starts the game on an engine whose services are plugged in; `frame` is the window in pixels.
// The game's own delegate decides the design canvas and its policy from the frame size.
void setUp(Engine& engine, AppDelegate& delegate, const Options& options, Size frame) {
    engine.getView().setFrameSize(frame);
    AppDelegate::fixedSeed = options.seed;
    if (options.deal) Profile::requestedDeal = *options.deal;
    if (!options.openDeal.empty()) Profile::linkedDeal = options.openDeal;
    if (options.date) Clock::setFixedDate(*options.date);
    Profile::systemPrefersReducedMotion = options.reducedMotion;
    for (int t = 0; t < 3; ++t)
        if (options.theme == Profile::kThemeNames[t]) Profile::themeForThisRun = t;
    // The system's language, as gettext reads it: LC_ALL, then LC_MESSAGES, then LANG.
    Profile::languageForThisRun = options.language;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            Profile::systemLanguage = value;
            break;
        }
    }
    // The par of each deal: in the window on a worker thread, one core for a few seconds; headless
    // only when asked for, found at once so that a run goes through the same states every time.
    if (!options.headless)
        DealPar::configure(DealPar::Mode::Worker, options.par.value_or(DealPar::kPlayBudget), 8.0);
    else if (options.par)
        DealPar::configure(DealPar::Mode::Inline, *options.par, 600.0);
    if (probeWanted()) {
        engine.getView().setDesignResolutionSize(VisibleRect::kDesignSize, frame.height / frame.width > 1.8f
                                                                  ? ResolutionPolicy::FixedWidth
                                                                  : ResolutionPolicy::FixedHeight);
        engine.runWithScene(createInputProbeScene());
        return;
    }
    engine.launch(&delegate);
    // The leaderboards: the service and the name, kept as settings once given.
    ScoreClient::setTransport(&scoreTransport());
    if (!options.scoresUrl.empty()) ScoreClient::setServiceUrl(options.scoresUrl);
    if (!options.playerName.empty()) ScoreClient::setPlayerName(options.playerName);
    ScoreClient::flush();
}

double seconds() {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

// The program's start, as near to it as a static can note it (before main).
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
double msSinceProgramStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
}

// Draws the current frame offscreen at the frame size and writes it as a PNG.
bool writeScreenshot(Engine& engine, Size frame, const std::string& file, std::string& error) {
    SurfacePtr shot = renderSceneToSurface(engine, static_cast<int>(frame.width), static_cast<int>(frame.height));
    error = shot ? savePng(shot.get(), file) : "cannot draw offscreen: " + std::string(SDL_GetError());
    return error.empty();
}

// Follows a script; its commands come from a file or, with "-", from standard input as they
// arrive (each state line is flushed at once, so another program can drive the game).
int runScriptFile(Engine& engine, TappedAudio& audio, TappedPlatform& platform, const Options& options) {
    GameScriptHost host(engine, &audio, &platform, [&engine, &options](const std::string& file, std::string& error) {
        return writeScreenshot(engine, options.size, file, error);
    });
    std::string why;
    std::unique_ptr<InputFile> in = InputFile::open(options.script, why);
    if (!in) {
        std::fprintf(stderr, "glimmerfold: cannot read the script %s: %s\n", printable(options.script).c_str(), why.c_str());
        return 2;
    }
    return runScript(in->stream(), options.script, host, std::cout, std::cerr);
}

int runHeadless(const Options& options) {
    Engine engine;
    // No sound, and nothing kept but what the state line tells.
    TappedAudio audio(nullptr);
    // Headless runs never open a browser or an ad: the platform calls are only noted.
    TappedPlatform platform(nullptr);
    GlobalPlatform::setBridge(&platform);
    std::unique_ptr<SettingsStore> store = makeStore(options);
    NullRenderer renderer;
    AppDelegate delegate;
    engine.setAudio(&audio);
    engine.setSettingsStore(store.get());
    engine.setRenderer(&renderer);
    setUp(engine, delegate, options, options.size);
    int rc = 0;
    if (!options.script.empty()) {
        rc = runScriptFile(engine, audio, platform, options);
    } else if (options.bot) {
        BotOptions botOptions;
        botOptions.games = *options.bot;
        botOptions.mode = options.mode;
        botOptions.strategy = options.strategy;
        BotSummary summary = runBot(engine, botOptions);
        std::fputs(summary.text(botOptions).c_str(), stdout);
        if (!summary.error.empty()) {
            std::fprintf(stderr, "glimmerfold: bot: %s\n", summary.error.c_str());
            rc = 1;
        }
    } else if (options.monkey) {
        std::uint32_t seed = options.seed ? *options.seed : Random::currentSeed();
        MonkeyResult monkey = runMonkey(engine, *options.monkey, seed, store.get());
        std::fputs(monkey.text(seed).c_str(), monkey.ok ? stdout : stderr);
        if (!monkey.ok) rc = 1;
    } else {
        Driver(engine).step(options.frames ? *options.frames : 0);
        if (!options.screenshot.empty()) {
            // Only the last frame is drawn for real, offscreen.
            std::string err;
            if (!writeScreenshot(engine, options.size, options.screenshot, err)) {
                std::fprintf(stderr, "glimmerfold: %s\n", err.c_str());
                rc = 1;
            }
        }
    }
    if (!engine.isEnded()) quitApp(engine, false);
    scoreTransport().drain();
    ScoreClient::setTransport(nullptr);
    GlobalPlatform::setBridge(nullptr);
    return rc;
}

// The game in a window: 1/60 s steps of game time, a frame drawn only when something changed,
// and in between the thread sleeps until the next event or the next step is due.
class WindowedRun {
public:
    explicit WindowedRun(const Options& options) : options_(options), input_(engine_) {}
    ~WindowedRun() {
        engine_.end();
        engine_.step(0);
        engine_.setRenderer(nullptr);
        engine_.setAudio(nullptr);
        renderer_.reset();
        audio_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SdlInput::connectClipboard(false);
        SDL_Quit();
    }

    int run() {
        // The game takes no typed text, only keys, so X's input method needs no compose table:
        // reading the locale's table costs about half a megabyte for as long as the window is
        // open. A table the player chose is kept.
        setenv("XCOMPOSEFILE", "/dev/null", 0);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "glimmerfold: cannot open a window (%s); --headless runs without one\n", SDL_GetError());
            return 1;
        }
        SdlInput::connectClipboard(true);
        // The store first: it keeps where the window was left.
        store_ = makeStore(options_);
        WindowPlace place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(options_.size.width),
                          static_cast<int>(options_.size.height)};
        if (!options_.sizeGiven)
            place = firstWindowPlace(loadWindowPlace(*store_), usableScreens(), kMinWindowWidth, kMinWindowHeight);
        window_ = SDL_CreateWindow("glimmerFold", place.x, place.y, place.width, place.height,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "glimmerfold: cannot open a window: %s\n", SDL_GetError());
            return 1;
        }
        // Below this every screen's buttons and numbers stop being readable.
        SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
        setIcon();
        renderer_ = SdlRenderer::createForWindow(window_, engine_.getView(), true);
        if (!renderer_) {
            std::fprintf(stderr, "glimmerfold: cannot draw into the window: %s\n", SDL_GetError());
            return 1;
        }
        audio_ = std::make_unique<SdlAudio>();
        engine_.setSettingsStore(store_.get());
        engine_.setRenderer(renderer_.get());
        Size frame = frameSize();
        if (recorder_) startRecording(frame);
        engine_.setAudio(tappedAudio_ ? static_cast<Audio*>(tappedAudio_.get()) : audio_.get());
        setUp(engine_, delegate_, options_, frame);
        if (options_.frameStats)
            std::fprintf(stderr, "glimmerfold: drawing with %s%s, sound through %s\n", renderer_->driverName(),
                         renderer_->hasVsync() ? " (vsync)" : "",
                         audio_->isOpen() ? audio_->driverName().c_str() : "nothing");
        int rc = loop();
        keepWindowPlace();
        // A game sent as the window closed is answered, or stays in the outbox for the next run.
        scoreTransport().drain();
        ScoreClient::setTransport(nullptr);
        if (recorder_) stopRecording();
        events_.quit();
        if (options_.frameStats) std::fputs(stats_.report(seconds() - started_).c_str(), stderr);
        return rc;
    }

    // Opens the recording before anything else, so that a file that cannot be written stops the
    // program at once. False (with the reason printed) when it cannot be opened.
    bool openRecording() {
        if (options_.record.empty()) return true;
        recordFile_.open(options_.record, std::ios::out | std::ios::trunc);
        if (!recordFile_) {
            std::fprintf(stderr, "glimmerfold: cannot write the recording %s: %s\n", options_.record.c_str(),
                         std::strerror(errno));
            return false;
        }
        recorder_ = std::make_unique<Recorder>(recordFile_);
        return true;
    }

private:
    // The usable area of every screen.
    static ScreenAreas usableScreens() {
        ScreenAreas areas;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
        }
        return areas;
    }
    // The window's size and place as the player leaves it, for the next start: not when a size
    // was asked for on the command line, nor a full-screen, maximised or minimised window.
    void keepWindowPlace() {
        if (options_.sizeGiven || !window_ || !store_) return;
        const Uint32 flags = SDL_GetWindowFlags(window_);
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
            return;
        WindowPlace place;
        SDL_GetWindowPosition(window_, &place.x, &place.y);
        SDL_GetWindowSize(window_, &place.width, &place.height);
        saveWindowPlace(*store_, place);
        store_->flush();
    }

    // The replay needs the settings as the session began: a copy of the store file is kept beside
    // the recording. Sound and platform calls are tapped for the final state line.
    void startRecording(Size frame) {
        RecordingHeader h;
        h.seed = *options_.seed;
        h.date = options_.date ? *options_.date : Clock::today();
        h.frame = frame;
        h.script = options_.record;
        SettingsStore* file = store_.get();
        if (auto* logged = dynamic_cast<WriteLogStore*>(file)) file = logged->inner();  // GF_STORE_WRITE_LOG_FD
        if (auto* sqlite = dynamic_cast<SqliteStore*>(file); sqlite && sqlite->isPersistent()) {
            sqlite->flush();
            std::string copy = options_.record + ".store.db";
            std::error_code ec;
            std::filesystem::copy_file(sqlite->path(), copy, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec)
                std::fprintf(stderr, "glimmerfold: cannot keep the starting settings in %s: %s\n", copy.c_str(),
                             ec.message().c_str());
            else
                h.startStore = copy;
        }
        tappedAudio_ = std::make_unique<TappedAudio>(audio_.get());
        tappedPlatform_ = std::make_unique<TappedPlatform>(&GlobalPlatform::bridge());
        GlobalPlatform::setBridge(tappedPlatform_.get());
        recorder_->begin(h);
        recorder_->attach(engine_);
        std::fprintf(stderr, "glimmerfold: recording to %s\n", options_.record.c_str());
    }

    void stopRecording() {
        recorder_->end(stateLine(engine_, tappedAudio_.get(), tappedPlatform_.get()));
        recorder_->detach();
        if (recorder_->failed())
            std::fprintf(stderr, "glimmerfold: the recording %s is incomplete (a write failed)\n", options_.record.c_str());
        GlobalPlatform::setBridge(nullptr);
    }

    // The icon drawn at build time: beside the program in the build tree, or where it is installed.
    void setIcon() {
        std::string exe = executableDir();
        const std::string candidates[] = {exe + "/glimmerfold.png",
                                          exe + "/../share/icons/hicolor/256x256/apps/glimmerfold.png",
                                          std::string(GF_DATADIR) + "/../icons/hicolor/256x256/apps/glimmerfold.png"};
        for (const auto& path : candidates) {
            if (SDL_Surface* icon = decodePicture(path).pixels) {
                SDL_SetWindowIcon(window_, icon);
                SDL_FreeSurface(icon);
                return;
            }
        }
    }

    Size frameSize() { return desktop::followWindow(*renderer_, window_, input_); }

    // After a stall (a dragged window, a debugger) the pacer catches up a few frames at once and
    // drops the rest of the missed time. While the engine is quiet (nothing shown changes and
    // no callback is due), the loop sleeps until the step that changes something or until input
    // comes, and then takes the quiet steps whose time has passed at once, before the input, so
    // that game time and the input's frame are what a loop waking every 1/60 s would give.
    int loop() {
        started_ = seconds();
        FramePacer pacer;
        pacer.start(started_);
        double lastStart = -1;
        int quietSteps = 0;
        while (!quit_ && !engine_.isEnded()) {
            SDL_Event ev;
            bool have;
            if (events_.inBackground()) {
                have = SDL_WaitEvent(&ev) == 1;  // nothing runs while minimised
            } else {
                const double wait = pacer.nextDue() + quietSteps * kFramePeriod - seconds();
                have = wait > 0 ? SDL_WaitEventTimeout(&ev, static_cast<int>(std::ceil(wait * 1000.0))) == 1
                                : SDL_PollEvent(&ev) == 1;
            }
            if (quietSteps > 0 && !events_.inBackground()) {
                const double now = seconds();
                for (; quietSteps > 0 && pacer.quietDue(now); --quietSteps) {
                    if (stepOnce(lastStart, false)) return lastFrame();
                    pacer.steppedQuietly();
                }
                quietSteps = 0;  // whatever woke the loop, it looks again after this round
            }
            for (; have && !quit_; have = SDL_PollEvent(&ev) == 1) handle(ev);
            if (quit_ || events_.inBackground()) {
                pacer.start(seconds());
                continue;
            }
            const double now = seconds();
            if (now < pacer.nextDue()) continue;  // woken by an event; the step is not due yet
            while (pacer.due(now)) {
                if (stepOnce(lastStart, true)) return lastFrame();
                pacer.stepped();
                if (engine_.isEnded()) break;
            }
            pacer.endRound(now);
            quietSteps = settleAudio(FramePacer::quietSteps(engine_.quietFor()), now);
        }
        return 0;
    }

    // While the screen stands still, the sound device is closed once nothing has been heard for a
    // while (SoundRest), so that no audio thread wakes; a sound still ending wakes the loop when the
    // device may close. Closing waits for the device's thread (up to one buffer), so it is done
    // only when no step is due for a while.
    int settleAudio(int quietSteps, double now) {
        if (!audio_) return quietSteps;
        const SoundRest::Decision d = soundRest_.settle(now, audio_->silentIn(), quietSteps);
        if (d.close) audio_->closeWhileSilent();
        return d.quietSteps;
    }

    // One step of the game, noted in the frame figures; true when --frames N is reached. A quiet
    // step taken on waking is not a frame the player saw: its time is not a frame interval.
    bool stepOnce(double& lastStart, bool onTime) {
        const double start = seconds();
        const std::uint64_t drawn = renderer_->framesDrawn();
        driver_.step();
        ++frame_;
        const double work = (seconds() - start) * 1000.0;
        const bool drew = renderer_->framesDrawn() != drawn;
        stats_.add(work, onTime && lastStart >= 0 ? (start - lastStart) * 1000.0 : -1, drew);
        if (options_.frameStats) noteStart(work, drew);
        lastStart = onTime ? start : -1;
        return options_.frames && frame_ >= *options_.frames;
    }

    // The start as the player sees it: the first frame drawn, the loading screen's frames and
    // the menu's first frame.
    void noteStart(double workMs, bool drew) {
        if (drew) stats_.noteFirstDrawn(msSinceProgramStart());
        if (menuSeen_) return;
        const std::string screen = sceneKind(engine_);
        if (screen == "loading") {
            stats_.addLoading(workMs);
        } else if (screen == "menu") {
            menuSeen_ = true;
            stats_.noteMenu(msSinceProgramStart());
        }
    }

    // --frames N is reached: the screenshot, when one is wanted, is frame N as the window shows it.
    int lastFrame() {
        if (options_.screenshot.empty()) return 0;
        renderer_->captureNextFrame(options_.screenshot);
        engine_.drawFrame();
        if (!renderer_->captureResult().empty()) {
            std::fprintf(stderr, "glimmerfold: %s\n", renderer_->captureResult().c_str());
            return 1;
        }
        return 0;
    }

    void handle(const SDL_Event& ev) {
        if (renderer_ && WindowEvents::needsWholeFrame(ev)) renderer_->invalidate();
        const bool wasInBackground = events_.inBackground();
        const WindowEvents::Outcome outcome = events_.handle(ev);
        // The recording notes the app leaving and coming back after the touches it cancelled.
        if (recorder_ && events_.inBackground() != wasInBackground) {
            if (events_.inBackground())
                recorder_->background();
            else
                recorder_->foreground();
        }
        switch (outcome) {
            case WindowEvents::Outcome::Quit: quit_ = true; break;
            case WindowEvents::Outcome::Resized: followWindow(); break;
            case WindowEvents::Outcome::ToggleFullscreen: toggleFullscreen(); break;
            case WindowEvents::Outcome::None: break;
        }
    }

    // The frame follows the window; the canvas laid out at launch stays, centred in it.
    void followWindow() {
        Size f = frameSize();
        if (f == engine_.getView().getFrameSize()) return;
        engine_.getView().setFrameSize(f);
        if (renderer_) renderer_->invalidate();
        if (recorder_)
            recorder_->note("frame " + std::to_string(engine_.getFrameCount()) + ": the window became " +
                            std::to_string(static_cast<int>(f.width)) + "x" + std::to_string(static_cast<int>(f.height)) +
                            " pixels; the replay keeps the first size");
    }

    // Leaving full screen gives back the window's size and place as they were, and the view
    // follows at once: without a window manager no resize event may come.
    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (!full) {
            SDL_GetWindowSize(window_, &windowedSize_.w, &windowedSize_.h);
            SDL_GetWindowPosition(window_, &windowedSize_.x, &windowedSize_.y);
        }
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "glimmerfold: cannot switch full screen: %s\n", SDL_GetError());
            return;
        }
        if (full && windowedSize_.w > 0) {
            SDL_SetWindowSize(window_, windowedSize_.w, windowedSize_.h);
            SDL_SetWindowPosition(window_, windowedSize_.x, windowedSize_.y);
        }
        followWindow();
    }

    const Options& options_;
    // Destroyed in reverse: the engine (and the scenes that may still call the audio) goes first.
    std::ofstream recordFile_;
    std::unique_ptr<Recorder> recorder_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudio> audio_;
    SoundRest soundRest_;
    std::unique_ptr<TappedAudio> tappedAudio_;
    std::unique_ptr<TappedPlatform> tappedPlatform_;
    std::unique_ptr<SettingsStore> store_;
    AppDelegate delegate_;
    Engine engine_;
    Driver driver_{engine_};
    SdlInput input_;
    WindowEvents events_{engine_, input_};
    FrameStats stats_;
    bool quit_ = false;
    bool menuSeen_ = false;
    SDL_Rect windowedSize_{0, 0, 0, 0};  // the window before it went full screen
    long frame_ = 0;
    double started_ = 0;
};

// A window run always plays a known seed (the time's, when none is given), printed so that a
// session can be dealt again, and so that a recording replays.
int runWindowed(const Options& given) {
    Options options = given;
    if (!options.seed) {
        options.seed = static_cast<std::uint32_t>(Clock::nowSeconds());
        std::fprintf(stderr, "glimmerfold: seed %u (--seed %u deals the same tiles)\n", *options.seed, *options.seed);
    }
    // A recording keeps one date for the whole session, so that its replay sees the same.
    if (!options.record.empty() && !options.date) options.date = Clock::today();
    WindowedRun run(options);
    if (!run.openRecording()) return 2;
    return run.run();
}
}  // namespace

int runProgram(const Options& options) {
    // Solving needs no window, no content and no game.
    if (!options.solve.empty()) return runSolve(options, std::cout, std::cerr);
    ResourceRootResult where = findResourceRoot(options.res, executableDir(), {GF_DATADIR, GF_PACKAGE_DATADIR});
    if (!where.error.empty()) {
        std::fprintf(stderr, "glimmerfold: %s\n", printable(where.error).c_str());
        return 2;
    }
    // Without its content the game would only report one missing file after another.
    if (const std::string problem = contentProblem(where.root); !problem.empty()) {
        std::string looked;
        for (const auto& l : where.looked) looked += (looked.empty() ? "" : ", ") + l;
        if (where.found || !options.res.empty())
            std::fprintf(stderr, "glimmerfold: no game content: %s\n", printable(problem).c_str());
        else
            std::fprintf(stderr, "glimmerfold: no game content (a res/ folder) in %s; build it or name its folder with --res\n",
                         printable(looked).c_str());
        return options.res.empty() ? 1 : 2;
    }
    FileSystem::setResourceRoot(where.root);
    // The settings file is a regular file or not there yet: opening a FIFO would wait for a
    // writer, a device or a folder cannot hold it.
    struct stat st {};
    if (!options.store.empty() && ::stat(options.store.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "glimmerfold: --store wants a settings file; %s is %s\n", printable(options.store).c_str(),
                     S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a FIFO" : "not a regular file");
        return 2;
    }
    if (options.headless && !options.record.empty()) {
        std::fprintf(stderr, "glimmerfold: --record writes what a player does in the window; it does not go with --headless\n");
        return 2;
    }
    return options.headless ? runHeadless(options) : runWindowed(options);
}

}  // namespace gf::desktop
