// The platform bridge of the browser: the store page and the rating link open in a new tab (only
// the configured links), the leaderboard is the game's own best scores, ads do nothing, and the
// language is the browser's.
#pragma once

#include "game/platform/DesktopBridge.h"

namespace gf::web {

class WebBridge : public DesktopBridge {
public:
    WebBridge();
    // 1 when the browser's first language is Chinese.
    int isZh() override;
    // A page on a touch screen alone (no mouse, the page says through GF_TOUCH_ONLY) shows no keys.
    bool hasKeyboard() override;
    // This page's address with ?deal=ID.
    std::string dealLink(const std::string& dealId) override;
    // The Web Share API where the browser has it (a phone's share sheet), else the clipboard.
    std::string shareResult(const std::string& text, const std::string& link) override;
    // The browser's prompt; cancelling it keeps `current`.
    std::string askPlayerName(const std::string& current) override;
};

// Opens a link in a new browser tab; false when the browser refused (a pop-up blocker).
bool openInNewTab(const std::string& url);

}  // namespace gf::web
