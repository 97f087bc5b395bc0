// The browser's answers to the platform requests.
#include "web/src/WebBridge.h"

#include <emscripten.h>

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
// clang-format on
}  // namespace

bool openInNewTab(const std::string& url) { return gf_open_tab(url.c_str()) != 0; }

WebBridge::WebBridge() {
    // The desktop bridge checks the link against the configured ones and then asks its launcher
    // to start {"xdg-open", url}; here the "program" is a new tab.
    setLauncher([](const std::vector<std::string>& argv) { return argv.size() == 2 && openInNewTab(argv[1]); });
}

int WebBridge::isZh() { return gf_browser_is_zh(); }

}  // namespace gf::web
