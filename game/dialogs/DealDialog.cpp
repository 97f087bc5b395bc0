// Play a deal.
#include "game/dialogs/DealDialog.h"

#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "game/base/DialogSupport.h"
#include "game/platform/GlobalPlatform.h"
#include "rules/Deal.h"
#include "rules/DealId.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
constexpr std::size_t kMaxDigits = 9;  // rules::Deal::kLast has nine
}

DealDialog* DealDialog::open(gf::Node* parent, std::uint32_t current, std::uint32_t suggested,
                                   std::function<void(std::uint32_t)> play, int zOrder) {
    return openOn<DealDialog>(parent, zOrder, [&](DealDialog& d) {
        d.current = current;
        if (rules::Deal::valid(suggested)) d.entry = std::to_string(suggested);
        d.onPlay = std::move(play);
    });
}

void DealDialog::onEnter() {
    gf::Layer::onEnter();
    if (buildCentred(dealMask, dealRoot, "deal.ExportJson")) LoadLayout();
}

void DealDialog::LoadLayout() {
    DialogSupport::setText(DialogSupport::find(dealRoot, "dealcurrent"),
                           rules::Deal::valid(current) ? "THIS BOARD: DEAL " + currentId() : "THIS BOARD HAS NO NUMBER");
    if (Widget* copy = DialogSupport::find(dealRoot, "btncopy")) copy->setVisible(rules::Deal::valid(current));

    std::vector<Widget*> keys;
    for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
        if (Widget* k = DialogSupport::attach(dealRoot, "key" + std::to_string(d), [this, d](Widget*, TouchEventType t) {
                if (t != TouchEventType::Ended) return;
                Profile::playClickSound();
                typeDigit(d);
            }))
            keys.push_back(k);
    }
    auto simple = [this](void (DealDialog::*f)()) {
        return [this, f](Widget*, TouchEventType t) {
            if (t != TouchEventType::Ended) return;
            Profile::playClickSound();
            (this->*f)();
        };
    };
    if (Widget* w = DialogSupport::attach(dealRoot, "keydel", simple(&DealDialog::eraseDigit))) keys.push_back(w);
    Widget* play = DialogSupport::attach(dealRoot, "btnplay", simple(&DealDialog::playEntry));
    Widget* copy = DialogSupport::attach(dealRoot, "btncopy", simple(&DealDialog::shareCurrent));
    Widget* close = DialogSupport::attach(dealRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    // The focus starts on PLAY: type the digits, then Enter.
    std::vector<Widget*> order;
    if (play) order.push_back(play);
    order.insert(order.end(), keys.begin(), keys.end());
    for (Widget* w : {copy, close})
        if (w) order.push_back(w);
    setKeyButtons(order, "btnclose");
    showEntry();
    if (Widget* middle = DialogSupport::find(dealRoot, "middle"))
        for (gf::Node* child : middle->getChildren())
            if (auto* w = dynamic_cast<Widget*>(child)) portrait_.push_back({w, w->getPosition(), w->getContentSize()});
    laidOut();
    fitPanel(DialogSupport::find(dealRoot, "middle"));
}

void DealDialog::laidOut() {
    for (const Placed& p : portrait_) {
        p.widget->setPosition(p.position);
        p.widget->setContentSize(p.size);
    }
    if (!screen::landscape()) return;
    // Two columns: the title, the board's number, the entry and PLAY on the left, the keypad on
    // the right, so that the dialog is as low as a phone held sideways.
    struct Spot {
        const char* name;
        float x, y;
    };
    static const Spot kSpots[] = {
        {"dealtitle", -200, 230}, {"dealcurrent", -200, 160}, {"btncopy", -200, 92}, {"dealfield", -200, -10},
        {"dealentry", -200, -10}, {"btnplay", -200, -130},    {"dealhint", -200, -205}, {"btnclose", 470, 290},
        {"key1", 110, 140},       {"key2", 230, 140},         {"key3", 350, 140},      {"key4", 110, 38},
        {"key5", 230, 38},        {"key6", 350, 38},          {"key7", 110, -64},      {"key8", 230, -64},
        {"key9", 350, -64},       {"key0", 230, -166},        {"keydel", 350, -166},   {"dealpanel", 20, 0},
    };
    for (const Spot& spot : kSpots)
        if (Widget* w = DialogSupport::find(dealRoot, spot.name)) w->setPosition(spot.x, spot.y);
    if (Widget* panel = DialogSupport::find(dealRoot, "dealpanel")) panel->setContentSize({1000, 600});
    for (const char* name : {"dealfield", "dealcurrent"})
        if (Widget* w = DialogSupport::find(dealRoot, name)) w->setContentSize({380, w->getContentSize().height});
}

void DealDialog::showEntry() {
    DialogSupport::setText(DialogSupport::find(dealRoot, "dealentry"), entry.size() < kMaxDigits ? entry + "_" : entry);
}

void DealDialog::typeDigit(int digit) {
    if (digit < 0 || digit > 9 || entry.size() >= kMaxDigits) return;
    if (entry.empty() && digit == 0) return;  // deal numbers start at 1
    entry.push_back(static_cast<char>('0' + digit));
    showEntry();
}

void DealDialog::eraseDigit() {
    if (!entry.empty()) entry.pop_back();
    showEntry();
}

void DealDialog::paste(const std::string& text) {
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

std::string DealDialog::currentId() const { return rules::DealId{rules::DealId::kCurrentVersion, current}.text(); }

void DealDialog::copyCurrent() {
    if (rules::Deal::valid(current)) gf::Clipboard::setText(GlobalPlatform::dealLink(currentId()));
}

void DealDialog::shareCurrent() {
    if (!rules::Deal::valid(current)) return;
    GlobalPlatform::shareResult("", GlobalPlatform::dealLink(currentId()));
}

void DealDialog::playEntry() {
    const long long number = entry.empty() ? 0 : std::stoll(entry);
    if (!rules::Deal::valid(number)) {
        // Nothing to deal: the hint says what is wanted.
        if (auto* hint = dynamic_cast<gf::ui::Text*>(DialogSupport::find(dealRoot, "dealhint")))
            hint->setTextColor({255, 110, 110, 255});
        return;
    }
    gf::Ref<DealDialog> keep(this);
    auto play = onPlay;
    removeFromParent();
    if (play) play(static_cast<std::uint32_t>(number));
}

void DealDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    removeFromParent();
}

bool DealDialog::keepsKey(int code) const { return code != gf::KeyCode::Escape; }

bool DealDialog::onDialogKey(int code) {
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
