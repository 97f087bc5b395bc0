// Bare file names resolved through an ordered list of search folders under a resource root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gf {

class FileSystem {
public:
    // The folder the search paths are relative to (the program's "res" parent). Default ".".
    static void setResourceRoot(const std::string& root);
    static const std::string& resourceRoot();
    static void setSearchPaths(const std::vector<std::string>& paths);
    static const std::vector<std::string>& searchPaths();

    // The full path of the first existing file of that name in the search folders, or "" when
    // there is none. Names that are absolute or climb out of a folder ("..") resolve to nothing.
    static std::string fullPath(const std::string& name);
    static bool exists(const std::string& name) { return !fullPath(name).empty(); }
    // The whole file, or nothing when it cannot be found or read.
    static std::optional<std::string> readFile(const std::string& name);
    // Reads a file by its real path (no search).
    static std::optional<std::string> readPath(const std::string& path);
};

}  // namespace gf
