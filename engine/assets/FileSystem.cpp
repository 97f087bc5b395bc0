// Search-path resolution of resource names.
#include "engine/assets/FileSystem.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace gf {

namespace {
std::string g_root = ".";
std::vector<std::string> g_paths;

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isSafeName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    // Reject any ".." path segment.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return name.find('\0') == std::string::npos;
}
}  // namespace

void FileSystem::setResourceRoot(const std::string& root) { g_root = root.empty() ? "." : root; }
const std::string& FileSystem::resourceRoot() { return g_root; }
void FileSystem::setSearchPaths(const std::vector<std::string>& paths) { g_paths = paths; }
const std::vector<std::string>& FileSystem::searchPaths() { return g_paths; }

std::string FileSystem::fullPath(const std::string& name) {
    if (!isSafeName(name)) return {};
    for (const auto& folder : g_paths) {
        std::string path = g_root + "/" + folder + "/" + name;
        if (isRegularFile(path)) return path;
    }
    std::string direct = g_root + "/" + name;
    if (isRegularFile(direct)) return direct;
    return {};
}

std::optional<std::string> FileSystem::readPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::string> FileSystem::readFile(const std::string& name) {
    std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    return readPath(path);
}

}  // namespace gf
