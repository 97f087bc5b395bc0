// What the program may touch: the files it is given (the store and its journal, a screenshot)
// and nothing else, whatever the command line or a content file names; the store is private to
// its owner. (That the store page opens without a shell and only at the configured link, and
// that every SQL statement binds its values, is shown by the platform and store tests.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/reliability/GameDriver.h"
#include "tests/reliability/ProgramRun.h"
#include "tests/reliability/StoreFiles.h"

namespace gf::test {
namespace {

namespace fs = std::filesystem;

std::string builtRoot() {
    const char* built = std::getenv("GF_RES_DIR");
    return built ? built : GF_BINARY_DIR;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A sandbox: a home, a data folder, a working folder and a temporary folder of its own.
struct Sandbox {
    TempDir dir{"sandbox"};
    Sandbox() {
        for (const char* d : {"home", "xdg", "cwd", "tmp", "out"}) fs::create_directories(dir / d);
    }
    std::vector<std::string> env() const {
        return {"HOME=" + (dir / "home"), "XDG_DATA_HOME=" + (dir / "xdg"), "TMPDIR=" + (dir / "tmp")};
    }
    // Runs the program in the sandbox to its end.
    int run(const std::vector<std::string>& args) {
        ProgramRun::Setup s;
        s.args = args;
        s.env = env();
        s.cwd = dir / "cwd";
        s.stderrFile = dir / "err.txt";
        ProgramRun p(s);
        p.closeInput();
        while (p.readLine(120)) {
        }
        return p.wait(120);
    }
    std::string err() const { return readFile(dir / "err.txt"); }
    // What the sandbox holds, with the program's own log left out.
    std::vector<std::string> contents() const {
        std::vector<std::string> out;
        for (const auto& f : listTree(dir.path()))
            if (f != "err.txt") out.push_back(f);
        return out;
    }
};

TEST(Safety, TheProgramWritesOnlyTheStoreAndTheScreenshotItWasGiven) {
    Sandbox box;
    auto started = fs::file_time_type::clock::now();
    const std::string store = box.dir / "out/store/settings.db", shot = box.dir / "out/shot.png";
    int rc = box.run({"--headless", "--frames", "900", "--seed", "3", "--date", "2025-03-14", "--store", store,
                      "--screenshot", shot, "--res", builtRoot()});
    ASSERT_EQ(rc, 0) << box.err();
    std::vector<std::string> expected = {"cwd", "home", "out", "out/shot.png", "out/store", "out/store/settings.db", "tmp",
                                         "xdg"};
    // The journal files may stay beside the store (they are its own).
    std::vector<std::string> got;
    for (const auto& f : box.contents())
        if (f != "out/store/settings.db-wal" && f != "out/store/settings.db-shm") got.push_back(f);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(modeOf(store), 0600u);
    EXPECT_EQ(modeOf(box.dir / "out/store"), 0700u) << "the store's folder is made private";

    // The content it read is as it was.
    for (const auto& e : fs::recursive_directory_iterator(builtRoot() + "/res"))
        if (e.is_regular_file()) {
            ASSERT_LT(e.last_write_time(), started) << e.path() << " was written";
        }
}

TEST(Safety, WithoutAStorePathTheStoreIsPrivateInTheUsersDataFolder) {
    Sandbox box;
    ASSERT_EQ(box.run({"--headless", "--frames", "900", "--seed", "3", "--res", builtRoot()}), 0) << box.err();
    std::string folder = box.dir / "xdg/glimmerfold", store = folder + "/settings.db";
    ASSERT_TRUE(fs::exists(store)) << box.err();
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const auto& f : listDir(folder)) EXPECT_EQ(modeOf(folder + "/" + f), 0600u) << f;
    for (const auto& f : box.contents()) EXPECT_TRUE(f.rfind("xdg", 0) == 0 || f == "cwd" || f == "home" || f == "tmp" || f == "out") << f;
}

TEST(Safety, ContentNamesCannotReachOutsideTheContentFolder) {
    Sandbox box;
    std::string root = box.dir / "content";
    fs::create_directories(root);
    copyTree(builtRoot() + "/res", root + "/res");
    // A real picture outside the content folder, named by the menu's layout two ways.
    fs::copy_file(root + "/res/common/layermask.png", box.dir / "secret.png");
    std::string layout = readFile(root + "/res/gameui/login.ExportJson");
    ASSERT_NE(layout.find("\"ui_title.png\""), std::string::npos);
    ASSERT_NE(layout.find("\"ui_btn_classic.png\""), std::string::npos);
    // Named as files, not as frames of a sprite sheet.
    layout = std::regex_replace(layout, std::regex("\"ui_title\\.png\""), "\"../../../secret.png\", \"frame\": false");
    layout = std::regex_replace(layout, std::regex("\"ui_btn_classic\\.png\""),
                                "\"" + (box.dir / "secret.png") + "\", \"frame\": false");
    writeFile(root + "/res/gameui/login.ExportJson", layout);

    GameDriver g({"--res", root, "--store", box.dir / "out/settings.db", "--date", "2025-03-14"}, box.dir / "err.txt",
                 box.env());
    ASSERT_FALSE(toMenu(g).is_null()) << box.err();
    EXPECT_EQ(g.quit(), 0);
    std::string err = box.err();
    EXPECT_NE(err.find("missing image \"../../../secret.png\""), std::string::npos) << err;
    EXPECT_NE(err.find("missing image \"" + (box.dir / "secret.png") + "\""), std::string::npos) << err;
}

}  // namespace
}  // namespace gf::test
