// Finding the content: the folder that holds res/.
#pragma once

#include <string>
#include <vector>

namespace gf::desktop {

struct ResourceRootResult {
    std::string root;                 // the folder to hand to FileSystem::setResourceRoot
    std::string error;                // set when --res names something that is not a folder
    std::vector<std::string> looked;  // the places tried, in order (for a warning when none held res/)
    bool found = false;               // whether `root` holds a res/ folder
};

// In this order: the --res folder (used even without res/ in it, the user asked for it); the
// executable's folder (the build tree: build/<preset>/glimmerfold beside build/<preset>/res);
// ../share/glimmerfold beside it (an installed tree moved as a whole); ../share/games/glimmerfold
// (the Debian package's /usr/games and /usr/share/games); the installed share folders, in order
// (where `cmake --install` put it, then where the package does: found even when the program's
// own folder cannot be told, as in a chroot without /proc).
// With none holding res/, the executable's folder.
ResourceRootResult findResourceRoot(const std::string& option, const std::string& executableDir,
                                    const std::vector<std::string>& installedDirs);

// What keeps the folder from holding the game's content ("" when nothing does): no res/ in it,
// or a res/ without one of the folders the content is laid out in.
std::string contentProblem(const std::string& root);

// The folder of the running program ("" when unknown).
std::string executableDir();

}  // namespace gf::desktop
