// The result screen of a finished game: the mode's title, the final and the best score, and
// buttons for a new game of that mode, the menu and the leaderboards.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"
#include "game/state/Profile.h"
#include "game/state/CoinListener.h"
#include "rules/DealId.h"

namespace gf {
class Sprite;
}

class ResultDialog : public ModalDialog, public CoinListener {
public:
    static ResultDialog* create() { return gf::createNode<ResultDialog>(); }
    // A new scene holding the result screen of the game that ended (its mode: 0 level, 1 classic,
    // 2 survival; its score, deal and place); the second form knows only the mode and the score.
    static gf::Scene* createScene(const FinishedGame& finished);
    static gf::Scene* createScene(int resultMode, int finalScore);
    // What a mode does when its game is over: createScene, faded over to in 0.5 s. Returns the scene,
    // so that the level mode can add its rating prompt above the result screen.
    static gf::Scene* show(const FinishedGame& finished);
    static gf::Scene* show(int resultMode, int finalScore);

    ResultDialog() = default;
    ~ResultDialog() override;

    // The base enter, then InitMenu: the screen builds itself when it enters the scene.
    void onEnter() override;
    // Leaves the coin listeners, then the base exit.
    void onExit() override;
    // Shows the profile's coins in "jinbicount" when the layout has it.
    void onCoinChange() override;

    void InitMenu();
    void LoadLayout();

    // Ctrl+N: a new game, as the restart button; Ctrl+C copies the deal's link.
    bool onDialogKey(int keyCode) override;

    void onBtnRestart(gf::ui::Widget* sender, gf::ui::TouchEventType type);           // a new game of this mode
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);             // the menu
    void onBtnSuccessNextLevel(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // the leaderboards
    // "btnlink": the result and the deal's link to pass on (the share sheet, or the clipboard).
    void onBtnLink(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // The line under the scores: the deal id, or for a daily game its date, the streak and the
    // undo mark.
    std::string dealLine() const;
    // The result in plain text: the date or the deal, the score and the par when known.
    std::string shareText() const;
    rules::DealId dealId() const;
    // "rank": the online rank once the service has answered (or why there is none).
    void showRank();

    int resultMode = 0;  // set by the opener
    int finalScore = 0;  // set by the opener
    std::uint32_t deal = 0;  // the game's deal number (0: none known), from the finished game
    int place = 0;           // its new place in the high-score table (0: not in it), likewise
    bool daily = false;      // a game of today's daily deal, likewise
    bool usedUndo = false;   // a move of it was undone, likewise
    // The best score found for the deal ("bestfound", beside the score): the solver's par, or a
    // player's better score. It comes from a worker thread, so the screen looks for it every
    // frame until it is there; a game that beat it is celebrated.
    void showBestFound();
    bool bestFoundShown = false;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* resultRoot = nullptr;
    gf::Sprite* resultMask = nullptr;
    gf::ui::Widget* bestLabel = nullptr;  // "remainingcount", which here shows the best score
    gf::Node* background_ = nullptr;

protected:
    void laidOut() override;
};
