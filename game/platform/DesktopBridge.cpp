// The desktop's answers to the platform requests.
#include "game/platform/DesktopBridge.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "game/platform/PlatformConfig.h"
#include "game/state/Profile.h"

extern char** environ;

namespace {
constexpr const char* kTag = "GlobalPlatform";

#ifndef __EMSCRIPTEN__
// Browsers started earlier; reaped (without waiting) whenever another one starts.
std::vector<pid_t>& children() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapFinished() {
    auto& pids = children();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) {
                                  int status = 0;
                                  return waitpid(pid, &status, WNOHANG) != 0;
                              }),
               pids.end());
}
#endif
}  // namespace

DesktopBridge::DesktopBridge() : launcher_(&DesktopBridge::spawnDetached) {}

bool DesktopBridge::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
#ifdef __EMSCRIPTEN__
    // A browser starts no programs; its bridge opens links itself.
    return false;
#else
    reapFinished();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp runs the program directly: no shell ever sees the arguments.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    children().push_back(pid);
    return true;
#endif
}

void DesktopBridge::showLeaderboards() {
    const PlayerData& p = Profile::playerData;
    gf::logPrint(gf::LogPriority::Info, kTag, "leaderboards: level mode best %d, classic best %d, survival best %d",
                 p.casualMaxScore, p.classicMaxScore, p.surviveMaxScore);
}

void DesktopBridge::reportScore(const std::string& leaderboardId, int score) {
    gf::logPrint(gf::LogPriority::Debug, kTag, "score %d reported to leaderboard %s", score, leaderboardId.c_str());
}

void DesktopBridge::openURL(const std::string& url) {
    // Only the game's own configured pages are opened; anything else is refused.
    if (url != PlatformConfig::kStoreLink && url != PlatformConfig::kOtherAppsLink) {
        gf::logPrint(gf::LogPriority::Warn, kTag, "not opening a link that is not configured: %s", url.c_str());
        return;
    }
    if (!launcher_ || !launcher_({"xdg-open", url}))
        gf::logPrint(gf::LogPriority::Warn, kTag, "could not start xdg-open for %s", url.c_str());
}

void DesktopBridge::share(const std::string& text) {
    gf::logPrint(gf::LogPriority::Info, kTag, "share: %s", text.c_str());
}
