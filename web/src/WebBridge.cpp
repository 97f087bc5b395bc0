// The browser's answers to the platform requests.
#include "web/src/WebBridge.h"

#include <emscripten.h>

#include <cstdlib>

namespace gf::web {

namespace {
// clang-format off
EM_JS(int, gf_open_tab, (const char* url), {
    const w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    // With noopener the browser hands back no window; only an exception means it refused.
    return 1;
});
EM_JS(int, gf_browser_is_zh, (), {
    const lang = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    return lang.toLowerCase().startsWith("zh") ? 1 : 0;
});
// The page's address without its query and fragment, with ?deal=ID.
EM_JS(char*, gf_deal_link, (const char* id), {
    const url = new URL(location.href);
    url.search = "";
    url.hash = "";
    url.searchParams.set("deal", UTF8ToString(id));
    return stringToNewUTF8(url.toString());
});
// 2 shared through the share sheet (it answers later; a refusal then copies), 1 copied, 0
// nothing done.
EM_JS(int, gf_share_result, (const char* text, const char* link), {
    const t = UTF8ToString(text), u = UTF8ToString(link);
    const copy = () => {
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(u ? t + String.fromCharCode(10) + u : t).catch(() => {});
    };
    if (navigator.share) {
        navigator.share(u ? { text: t, url: u } : { text: t }).catch((e) => { if (!e || e.name !== "AbortError") copy(); });
        return 2;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
        copy();
        return 1;
    }
    return 0;
});
// The name typed, or null when the prompt was cancelled.
EM_JS(char*, gf_ask_name, (const char* current), {
    const answer = window.prompt("The name your classic games go under on the leaderboards (empty: take no part):", UTF8ToString(current));
    return answer === null ? 0 : stringToNewUTF8(answer.trim());
});
// clang-format on
}  // namespace

bool openInNewTab(const std::string& url) { return gf_open_tab(url.c_str()) != 0; }

WebBridge::WebBridge() {
    // The desktop bridge checks the link against the configured ones and then asks its launcher
    // to start {"xdg-open", url}; here the "program" is a new tab.
    setLauncher([](const std::vector<std::string>& argv) { return argv.size() == 2 && openInNewTab(argv[1]); });
}

int WebBridge::isZh() { return gf_browser_is_zh(); }

std::string WebBridge::dealLink(const std::string& dealId) {
    char* link = gf_deal_link(dealId.c_str());
    std::string out = link ? link : dealId;
    free(link);
    return out;
}

std::string WebBridge::askPlayerName(const std::string& current) {
    char* name = gf_ask_name(current.c_str());
    if (!name) return current;
    std::string out = name;
    free(name);
    return out;
}

std::string WebBridge::shareResult(const std::string& text, const std::string& link) {
    const int how = gf_share_result(text.c_str(), link.c_str());
    return how == 2 ? "shared" : how == 1 ? "copied" : "";
}

bool WebBridge::hasKeyboard() {
    const char* touchOnly = std::getenv("GF_TOUCH_ONLY");
    return !(touchOnly && std::string(touchOnly) == "1");
}

}  // namespace gf::web
