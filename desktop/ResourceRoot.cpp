// Where the program's content is.
#include "desktop/ResourceRoot.h"

#include <SDL.h>

#include <sys/stat.h>

namespace gf::desktop {

namespace {
bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trimSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

ResourceRootResult findResourceRoot(const std::string& option, const std::string& executableDir,
                                    const std::vector<std::string>& installedDirs) {
    ResourceRootResult r;
    if (!option.empty()) {
        r.root = trimSlash(option);
        r.looked.push_back(r.root);
        if (!isFolder(r.root))
            r.error = "--res: '" + option + "' is not a folder";
        else
            r.found = isFolder(r.root + "/res");
        return r;
    }
    std::string exe = trimSlash(executableDir);
    std::vector<std::string> candidates;
    if (!exe.empty()) {
        candidates.push_back(exe);
        candidates.push_back(exe + "/../share/glimmerfold");
        candidates.push_back(exe + "/../share/games/glimmerfold");
    }
    for (const std::string& dir : installedDirs)
        if (!dir.empty()) candidates.push_back(trimSlash(dir));
    for (const auto& c : candidates) {
        r.looked.push_back(c);
        if (isFolder(c + "/res")) {
            r.root = c;
            r.found = true;
            return r;
        }
    }
    r.root = exe.empty() ? "." : exe;
    return r;
}

std::string contentProblem(const std::string& root) {
    if (!isFolder(root + "/res")) return "no res/ folder in " + root;
    for (const char* part : {"common", "effect", "effect3", "elements", "gameui", "loading", "sound", "sounds"})
        if (!isFolder(root + "/res/" + part)) return root + "/res holds no " + part + "/ folder";
    return "";
}

std::string executableDir() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::string dir = trimSlash(base);
    SDL_free(base);
    return dir;
}

}  // namespace gf::desktop
