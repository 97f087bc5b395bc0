// Play a deal.
#include "game/dialogs/GameDealLayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "game/base/DialogSupport.h"
#include "game/platform/GlobalPlatform.h"
#include "rules/Deal.h"
#include "rules/DealId.h"
#include "game/state/GameManage.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
constexpr std::size_t kMaxDigits = 9;  // rules::Deal::kLast has nine
}

GameDealLayer* GameDealLayer::open(gf::Node* parent, std::uint32_t current, std::uint32_t suggested,
                                   std::function<void(std::uint32_t)> play, int zOrder) {
    return openOn<GameDealLayer>(parent, zOrder, [&](GameDealLayer& d) {
        d.current = current;
        if (rules::Deal::valid(suggested)) d.entry = std::to_string(suggested);
        d.onPlay = std::move(play);
    });
}

void GameDealLayer::onEnter() {
    gf::Layer::onEnter();
    if (buildCentred(dealMask, dealRoot, "deal.ExportJson")) LoadLayout();
}

void GameDealLayer::LoadLayout() {
    DialogSupport::setText(DialogSupport::find(dealRoot, "dealcurrent"),
                           rules::Deal::valid(current) ? "THIS BOARD: DEAL " + currentId() : "THIS BOARD HAS NO NUMBER");
    if (Widget* copy = DialogSupport::find(dealRoot, "btncopy")) copy->setVisible(rules::Deal::valid(current));

    std::vector<Widget*> keys;
    for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
        if (Widget* k = DialogSupport::attach(dealRoot, "key" + std::to_string(d), [this, d](Widget*, TouchEventType t) {
                if (t != TouchEventType::Ended) return;
                GameManage::playClickSound();
                typeDigit(d);
            }))
            keys.push_back(k);
    }
    auto simple = [this](void (GameDealLayer::*f)()) {
        return [this, f](Widget*, TouchEventType t) {
            if (t != TouchEventType::Ended) return;
            GameManage::playClickSound();
            (this->*f)();
        };
    };
    if (Widget* w = DialogSupport::attach(dealRoot, "keydel", simple(&GameDealLayer::eraseDigit))) keys.push_back(w);
    Widget* play = DialogSupport::attach(dealRoot, "btnplay", simple(&GameDealLayer::playEntry));
    Widget* copy = DialogSupport::attach(dealRoot, "btncopy", simple(&GameDealLayer::shareCurrent));
    Widget* close = DialogSupport::attach(dealRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    // The focus starts on PLAY: type the digits, then Enter.
    std::vector<Widget*> order;
    if (play) order.push_back(play);
    order.insert(order.end(), keys.begin(), keys.end());
    for (Widget* w : {copy, close})
        if (w) order.push_back(w);
    setKeyButtons(order, "btnclose");
    showEntry();
}

void GameDealLayer::showEntry() {
    DialogSupport::setText(DialogSupport::find(dealRoot, "dealentry"), entry.size() < kMaxDigits ? entry + "_" : entry);
}

void GameDealLayer::typeDigit(int digit) {
    if (digit < 0 || digit > 9 || entry.size() >= kMaxDigits) return;
    if (entry.empty() && digit == 0) return;  // deal numbers start at 1
    entry.push_back(static_cast<char>('0' + digit));
    showEntry();
}

void GameDealLayer::eraseDigit() {
    if (!entry.empty()) entry.pop_back();
    showEntry();
}

void GameDealLayer::paste(const std::string& text) {
    // A deal id or a link to one (its deal=ID), spaces around it allowed, of the classic board.
    std::string id = text;
    if (const auto at = id.find("deal="); at != std::string::npos) id = id.substr(at + 5, id.find_first_of("&#", at) - at - 5);
    const auto first = id.find_first_not_of(" \t\r\n"), last = id.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    const rules::DealIdParse parsed = rules::parseDealId(id.substr(first, last - first + 1));
    if (!parsed.id || !parsed.id->classicBoard()) return;
    entry = std::to_string(parsed.id->number);
    showEntry();
}

std::string GameDealLayer::currentId() const { return rules::DealId{rules::DealId::kCurrentVersion, current}.text(); }

void GameDealLayer::copyCurrent() {
    if (rules::Deal::valid(current)) gf::Clipboard::setText(GlobalPlatform::dealLink(currentId()));
}

void GameDealLayer::shareCurrent() {
    if (!rules::Deal::valid(current)) return;
    GlobalPlatform::shareResult("", GlobalPlatform::dealLink(currentId()));
}

void GameDealLayer::playEntry() {
    const long long number = entry.empty() ? 0 : std::stoll(entry);
    if (!rules::Deal::valid(number)) {
        // Nothing to deal: the hint says what is wanted.
        if (auto* hint = dynamic_cast<gf::ui::Text*>(DialogSupport::find(dealRoot, "dealhint")))
            hint->setTextColor({255, 110, 110, 255});
        return;
    }
    gf::Ref<GameDealLayer> keep(this);
    auto play = onPlay;
    removeFromParent();
    if (play) play(static_cast<std::uint32_t>(number));
}

void GameDealLayer::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    removeFromParent();
}

bool GameDealLayer::keepsKey(int code) const { return code != gf::KeyCode::Escape; }

bool GameDealLayer::onDialogKey(int code) {
    using namespace gf::KeyCode;
    gf::Engine* e = gf::Engine::get();
    const bool ctrl = e && e->isKeyDown(Ctrl);
    if (ctrl && code == letter('v')) {
        paste(gf::Clipboard::text());
        return true;
    }
    if (ctrl && code == letter('c')) {
        copyCurrent();
        return true;
    }
    if (code >= Digit0 && code <= Digit0 + 9) {
        typeDigit(code - Digit0);
        return true;
    }
    if (code == Delete || code == Backspace) {
        eraseDigit();
        return true;
    }
    return false;
}
