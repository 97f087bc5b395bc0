// The platform requests, sent through the bridge in use.
#include "game/platform/GlobalPlatform.h"

#include "engine/core/Services.h"

#include "game/platform/DesktopBridge.h"
#include "game/platform/JniBridge.h"
#include "game/platform/PlatformConfig.h"

namespace {
PlatformBridge* g_override = nullptr;
}

PlatformBridge& GlobalPlatform::bridge() {
    if (g_override) return *g_override;
    if (JniBridge::javaVM()) {
        static JniBridge jni;
        return jni;
    }
    static DesktopBridge desktop;
    return desktop;
}

void GlobalPlatform::setBridge(PlatformBridge* b) { g_override = b; }

void GlobalPlatform::playAd(bool show) { bridge().playAd(show); }
void GlobalPlatform::prepareFullAd() { bridge().prepareFullAd(); }
void GlobalPlatform::showFullAd() { bridge().showFullAd(); }
void GlobalPlatform::showLeaderboards() { bridge().showLeaderboards(); }
bool GlobalPlatform::hasLeaderboards() { return bridge().hasLeaderboards(); }
bool GlobalPlatform::hasKeyboard() { return bridge().hasKeyboard(); }
void GlobalPlatform::reportScore(const std::string& id, int score) { bridge().reportScore(id, score); }
void GlobalPlatform::jumpToCommentArea() { bridge().openURL(std::string(PlatformConfig::kStoreLink)); }

int GlobalPlatform::isZh() { return bridge().isZh(); }
std::string GlobalPlatform::getDeviceID() { return bridge().getDeviceID(); }
void GlobalPlatform::incrementAchievement(const std::string& id, int steps) { bridge().incrementAchievement(id, steps); }
void GlobalPlatform::unlockAchievement(const std::string& id) { bridge().unlockAchievement(id); }
void GlobalPlatform::showAchievements() { bridge().showAchievements(); }
void GlobalPlatform::openURL(const std::string& url) { bridge().openURL(url); }
void GlobalPlatform::openAnotherAppsInThisApp() { bridge().openURL(std::string(PlatformConfig::kOtherAppsLink)); }
void GlobalPlatform::share(int, const std::string&) { bridge().share(std::string(PlatformConfig::kShareText)); }

std::string GlobalPlatform::dealLink(const std::string& dealId) { return bridge().dealLink(dealId); }
std::string GlobalPlatform::shareResult(const std::string& text, const std::string& link) { return bridge().shareResult(text, link); }
std::string GlobalPlatform::askPlayerName(const std::string& current) { return bridge().askPlayerName(current); }

std::string PlatformBridge::shareResult(const std::string& text, const std::string& link) {
    gf::Clipboard::setText(link.empty() ? text : text.empty() ? link : text + "\n" + link);
    return "copied";
}

void GlobalPlatform::showExit() {}
void GlobalPlatform::shareCallback(int) {}
void GlobalPlatform::sendEmail() {}
void GlobalPlatform::registPush() {}
void GlobalPlatform::startLevel(int) {}
void GlobalPlatform::finishLevel(int) {}
void GlobalPlatform::failLevel(int) {}
std::string GlobalPlatform::getDeviceModel() { return {}; }
