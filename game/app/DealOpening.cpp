// Opening a classic deal from the menu.
#include "game/app/DealOpening.h"

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/base/DialogSupport.h"
#include "game/base/ModeScenes.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/state/Profile.h"

namespace DealOpening {

namespace {

// A new classic board of `number`: the saved one is dropped first, so the mode deals instead of
// restoring.
void startClassic(std::uint32_t number) {
    Profile::resetClassicMatrixData();
    Profile::setClassicCurScore(0);
    Profile::requestedDeal = number;
    if (gf::Engine* engine = gf::Engine::get())
        if (gf::Scene* scene = createModeScene(kModeClassic)) engine->replaceScene(scene, 0.5f);
}

// A yes/no prompt on `menu`; `yes` runs on yes.
bool ask(gf::Node* menu, const std::string& text, std::function<void()> yes) {
    ConfirmDialog* prompt = menu ? ConfirmDialog::create() : nullptr;
    if (!prompt) return false;
    prompt->InitMenu(0);
    DialogSupport::setText(DialogSupport::find(prompt->promptRoot, "text"), text);
    prompt->RegisterSureCallBack([yes](gf::ui::Widget*, gf::ui::TouchEventType) { yes(); });
    menu->addChild(prompt, 3005);
    return true;
}

}  // namespace

std::string question(const std::string& what) { return "Play " + what + "? The classic game in progress will be lost."; }

bool openClassic(gf::Node* menu, const rules::DealId& deal, const std::string& what) {
    if (!deal.classicBoard()) {
        gf::logPrint(gf::LogPriority::Warn, "DealOpening", "deal %s is not of the classic board; not opened", deal.text().c_str());
        return false;
    }
    const bool inProgress = Profile::classicMatrixProgressValid;
    if (!inProgress) {
        startClassic(deal.number);
        return true;
    }
    if (Profile::savedDeal(kModeClassic, 0).number() == deal.number) {
        // That deal is the one in progress: it goes on where it was left.
        if (gf::Engine* engine = gf::Engine::get())
            if (gf::Scene* scene = createModeScene(kModeClassic)) engine->replaceScene(scene, 0.5f);
        return true;
    }
    // The callback outlives the menu if the scene changes: it holds the number alone.
    const std::uint32_t number = deal.number;
    return ask(menu, question(what), [number] { startClassic(number); });
}

void openLinked(gf::Node* menu, const std::string& dealId) {
    const rules::DealIdParse parsed = rules::parseDealId(dealId);
    std::string why = parsed.error;
    if (parsed.id && openClassic(menu, *parsed.id, "DEAL " + parsed.id->text())) return;
    if (parsed.id) why = "its board is not the classic one";
    // Shown with at most a line of the link's own text.
    const std::string shown = dealId.size() > 24 ? dealId.substr(0, 24) + "..." : dealId;
    ask(menu, "The link's deal " + shown + " cannot be opened: " + why + ". Play a classic game?", [] {
        if (gf::Engine* engine = gf::Engine::get())
            if (gf::Scene* scene = createModeScene(kModeClassic)) engine->replaceScene(scene, 0.5f);
    });
}

}  // namespace DealOpening
