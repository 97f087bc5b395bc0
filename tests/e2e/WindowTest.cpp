// The real glimmerfold program: a screenshot without a display, and a window on a private X
// display that takes a click, shows it, writes its own screenshot and closes cleanly.
#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/e2e/Spawn.h"
#include "tests/e2e/XDisplay.h"

namespace gf::test {
namespace {

const std::string kProgram = std::string(GF_BINARY_DIR) + "/glimmerfold";
// The check screen's colours (desktop/InputProbe.h).
constexpr Rgb kBackground{12, 18, 48}, kMark{255, 255, 255};

bool near(Rgb a, Rgb b) {
    const int tol = 6;
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string describe(Rgb c) {
    return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
}  // namespace

std::ostream& operator<<(std::ostream& os, Rgb c) { return os << describe(c); }

namespace {


struct Png {
    int width = 0, height = 0;
    SDL_Surface* surface = nullptr;
    explicit Png(const std::string& path) {
        surface = IMG_Load(path.c_str());
        if (surface) {
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surface);
            surface = rgb;
        }
        if (surface) width = surface->w, height = surface->h;
    }
    ~Png() { SDL_FreeSurface(surface); }
    Rgb at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
};

// The check screen everywhere: no content needed, touches marked and printed.
const std::map<std::string, std::string> kProbe = {{"GF_INPUT_PROBE", "1"}, {"SDL_AUDIODRIVER", "dummy"}};

std::map<std::string, std::string> with(std::map<std::string, std::string> env,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [k, v] : more) env[k] = v;
    return env;
}

TEST(Program, HeadlessScreenshotNeedsNoDisplay) {
    Scratch s;
    struct Case {
        std::vector<std::string> args;
        int width, height;
    } cases[] = {{{}, 384, 512}, {{"--size", "450x800"}, 450, 800}};
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kProgram, "--headless", "--frames", "3", "--screenshot", s.file("shot.png")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Spawned p = Spawned::start(argv, with(kProbe, {{"DISPLAY", ""}}), s.file("out"), s.file("err"));
        ASSERT_TRUE(p.started());
        ASSERT_EQ(p.wait(60), 0) << readWhole(s.file("err"));
        Png png(s.file("shot.png"));
        ASSERT_NE(png.surface, nullptr) << IMG_GetError();
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_PRED2(near, png.at(c.width / 2, c.height / 2), kBackground) << describe(png.at(c.width / 2, c.height / 2));
    }
}

TEST(Program, ContentFolderThatIsNotAFolderIsRefused) {
    Scratch s;
    Spawned p = Spawned::start({kProgram, "--headless", "--res", "/no/such/folder"}, {{"DISPLAY", ""}}, s.file("out"),
                               s.file("err"));
    EXPECT_EQ(p.wait(30), 2);
    EXPECT_NE(readWhole(s.file("err")).find("--res: '/no/such/folder' is not a folder"), std::string::npos)
        << readWhole(s.file("err"));
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!onPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs xvfb, xdotool, x11-apps): "
                             << "the window test needs a private X display";
        display = std::make_unique<XDisplay>();
        ASSERT_NE(display->name(), "") << display->error();
        env = with(kProbe, {{"DISPLAY", display->name()}});
        // SDL loads the X libraries itself and unloads them at exit, so their own lasting
        // allocations show up as leaks from unknown places and cannot be suppressed by name. The
        // window runs keep the address checks; leaks of our code are checked by the unit tests
        // and the headless runs.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    }
    // Waits for the program's window to be shown; its id, or "" after 30 s.
    std::string findWindow() {
        auto out = runForOutput({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^glimmerFold$"},
                                {{"DISPLAY", display->name()}}, 30);
        if (!out) return {};
        std::istringstream in(*out);
        std::string id;
        in >> id;
        return id;
    }
    std::map<std::string, int> geometry(const std::string& window) {
        std::map<std::string, int> g;
        auto out = runForOutput({"xdotool", "getwindowgeometry", "--shell", window}, {{"DISPLAY", display->name()}});
        if (!out) return g;
        std::istringstream in(*out);
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        return g;
    }
    // Polls the program's output until it holds `text` (at most `polls` × 10 ms, 20 s by default).
    bool waitForOutput(const std::string& file, const std::string& text, int polls = 2000) {
        for (int i = 0; i < polls; ++i) {
            if (readWhole(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::unique_ptr<XDisplay> display;
    std::map<std::string, std::string> env;
    Scratch s;
};

TEST_F(WindowTest, ClickIsATouchAtTheDesignPointAndTheWindowShowsIt) {
    Spawned gf = Spawned::start({kProgram, "--size", "384x512"}, env, s.file("out"), s.file("err"));
    ASSERT_TRUE(gf.started());
    std::string window = findWindow();
    ASSERT_NE(window, "") << "no window titled glimmerFold; the program said: " << readWhole(s.file("err"));
    auto g = geometry(window);
    EXPECT_EQ(g["WIDTH"], 384);
    EXPECT_EQ(g["HEIGHT"], 512);

    // A click that arrives before the program reads its events (a loaded machine, a sanitizer
    // build) is lost by the X server; click again until the program reports the touch.
    bool ended = false;
    for (int attempt = 0; attempt < 8 && !ended; ++attempt) {
        ASSERT_TRUE(runForOutput({"xdotool", "mousemove", "--window", window, "100", "50", "click", "1"},
                                 {{"DISPLAY", display->name()}}));
        ended = waitForOutput(s.file("out"), "probe: ended", 300);
    }
    ASSERT_TRUE(ended) << readWhole(s.file("out"));
    // The 1136 design units span the 512 pixels of height; y counts up from the bottom.
    float x = 0, y = 0;
    int id = -1;
    std::string out = readWhole(s.file("out"));
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("probe: began"), "probe: began %d %f %f", &id, &x, &y), 3) << out;
    EXPECT_EQ(id, 0);
    EXPECT_NEAR(x, 100 * 1136.0 / 512, 2.5);
    EXPECT_NEAR(y, (512 - 50) * 1136.0 / 512, 2.5);

    // The mark (64 design units, 29 pixels) is drawn around the click, the rest is the canvas.
    bool shown = false;
    ScreenImage screen;
    for (int tries = 0; tries < 100 && !shown; ++tries) {
        std::string err;
        screen = grabScreen(display->name(), err);
        ASSERT_EQ(err, "");
        shown = near(screen.at(g["X"] + 100, g["Y"] + 50), kMark);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << describe(screen.at(g["X"] + 100, g["Y"] + 50));
    EXPECT_PRED2(near, screen.at(g["X"] + 100 + 10, g["Y"] + 50 - 10), kMark);
    EXPECT_PRED2(near, screen.at(g["X"] + 100 + 20, g["Y"] + 50), kBackground);
    EXPECT_PRED2(near, screen.at(g["X"] + 300, g["Y"] + 400), kBackground);

    // Ending the program (as the desktop's close or Ctrl-C does) is a clean exit.
    gf.signal(SIGTERM);
    EXPECT_EQ(gf.wait(30), 0) << readWhole(s.file("err"));
}

TEST_F(WindowTest, ScreenshotOfTheWindowAtItsSize) {
    Spawned gf = Spawned::start({kProgram, "--size", "300x600", "--frames", "20", "--screenshot", s.file("shot.png")},
                                env, s.file("out"), s.file("err"));
    ASSERT_TRUE(gf.started());
    ASSERT_EQ(gf.wait(60), 0) << readWhole(s.file("err"));
    Png png(s.file("shot.png"));
    ASSERT_NE(png.surface, nullptr) << IMG_GetError();
    EXPECT_EQ(png.width, 300);
    EXPECT_EQ(png.height, 600);
    EXPECT_PRED2(near, png.at(150, 300), kBackground) << describe(png.at(150, 300));
}

TEST_F(WindowTest, OpensAtFourFifthsOfTheScreensHeightAndWhereItWasLeftTheNextTime) {
    // The game itself (not the probe), on a store of its own, with the machine's sound the first
    // time and the silent driver the second.
    std::map<std::string, std::string> game{{"DISPLAY", display->name()}, {"ASAN_OPTIONS", env["ASAN_OPTIONS"]}};
    const std::vector<std::string> argv{kProgram, "--store", s.file("store.db"), "--seed", "1"};
    {
        Spawned gf = Spawned::start(argv, game, s.file("out"), s.file("err"));
        std::string window = findWindow();
        ASSERT_NE(window, "") << readWhole(s.file("err"));
        auto g = geometry(window);
        // The private display is 800 × 600: 480 high, 9:16.
        EXPECT_EQ(g["HEIGHT"], 480);
        EXPECT_EQ(g["WIDTH"], 270);
        ASSERT_TRUE(runForOutput({"xdotool", "windowsize", "--sync", window, "330", "500"}, {{"DISPLAY", display->name()}}));
        ASSERT_TRUE(runForOutput({"xdotool", "windowmove", "--sync", window, "20", "30"}, {{"DISPLAY", display->name()}}));
        gf.signal(SIGTERM);
        ASSERT_EQ(gf.wait(30), 0) << readWhole(s.file("err"));
        // A machine without a sound device is told so in one line, not in the sound library's dozen.
        const std::string err = readWhole(s.file("err"));
        EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
        std::istringstream lines(err);
        int soundLines = 0;
        for (std::string line; std::getline(lines, line);) soundLines += line.find("sound") != std::string::npos;
        EXPECT_LE(soundLines, 1) << err;
    }
    game["SDL_AUDIODRIVER"] = "dummy";
    Spawned again = Spawned::start(argv, game, s.file("out2"), s.file("err2"));
    std::string window = findWindow();
    ASSERT_NE(window, "") << readWhole(s.file("err2"));
    auto g = geometry(window);
    EXPECT_EQ(g["WIDTH"], 330);
    EXPECT_EQ(g["HEIGHT"], 500);
    EXPECT_EQ(g["X"], 20);
    EXPECT_EQ(g["Y"], 30);
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(30), 0);
}

TEST_F(WindowTest, AWindowAskedSmallerThanTheLeastComesOutAtTheLeast) {
    const struct {
        const char* size;
        int width, height;
    } cases[] = {{"250x400", 270, 400}, {"300x300", 300, 360}, {"270x360", 270, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Spawned gf = Spawned::start({kProgram, "--size", c.size}, env, s.file("out"), s.file("err"));
        std::string window = findWindow();
        ASSERT_NE(window, "") << readWhole(s.file("err"));
        // The window is made at the size asked, then grown to the least: the X server may take a
        // moment to show it.
        std::map<std::string, int> g;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            g = geometry(window);
            if (g["WIDTH"] == c.width && g["HEIGHT"] == c.height) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(g["WIDTH"], c.width);
        EXPECT_EQ(g["HEIGHT"], c.height);
        gf.signal(SIGTERM);
        EXPECT_EQ(gf.wait(30), 0);
    }
}

TEST_F(WindowTest, KeysReachTheGameAsItsCodes) {
    Spawned gf = Spawned::start({kProgram}, env, s.file("out"), s.file("err"));
    std::string window = findWindow();
    ASSERT_NE(window, "") << readWhole(s.file("err"));
    ASSERT_TRUE(runForOutput({"xdotool", "key", "--window", window, "Escape", "BackSpace"}, {{"DISPLAY", display->name()}}));
    ASSERT_TRUE(waitForOutput(s.file("out"), "probe: key released 7")) << readWhole(s.file("out"));
    std::string out = readWhole(s.file("out"));
    auto pos = [&](const char* t) { return out.find(t); };
    // A keyboard's Escape has a code of its own (305); the phone's back button is 6.
    EXPECT_LT(pos("probe: key pressed 305"), pos("probe: key released 305"));
    EXPECT_LT(pos("probe: key released 305"), pos("probe: key pressed 7"));
    gf.signal(SIGTERM);
    EXPECT_EQ(gf.wait(30), 0);
}

}  // namespace
}  // namespace gf::test
