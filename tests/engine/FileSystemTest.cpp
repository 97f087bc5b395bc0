// Resource names resolve through the search folders in order; nothing escapes the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/FileSystem.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {

TEST(FileSystem, BareNamesResolveThroughTheFoldersInOrder) {
    // The process id in the name keeps two test runs at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("gf_fs_" + std::to_string(::getpid()));
    fs::create_directories(root / "res/a");
    fs::create_directories(root / "res/b");
    std::ofstream(root / "res/a/one.txt") << "A";
    std::ofstream(root / "res/b/one.txt") << "B";
    std::ofstream(root / "res/b/two.txt") << "two";
    std::ofstream(root / "secret.txt") << "no";
    FileSystem::setResourceRoot(root.string());
    // one.txt is in both folders with different contents, so reading "A" proves the first folder
    // wins; two.txt is only in the second.
    FileSystem::setSearchPaths({"res/a", "res/b"});
    EXPECT_EQ(FileSystem::readFile("one.txt").value_or(""), "A");
    EXPECT_EQ(FileSystem::readFile("two.txt").value_or(""), "two");
    EXPECT_FALSE(FileSystem::readFile("three.txt"));
    for (const char* bad : {"../secret.txt", "../../etc/passwd", "/etc/passwd", "", "a/../../secret.txt"})
        EXPECT_EQ(FileSystem::fullPath(bad), "") << bad;
    // The root and folders are set by static calls and outlast this test, so they are put back
    // before the tree is deleted.
    FileSystem::setSearchPaths({});
    FileSystem::setResourceRoot(".");
    fs::remove_all(root);
}

}  // namespace
