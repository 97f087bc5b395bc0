// The game's own high-score tables, shown when no phone service has leaderboards: a tab for each
// mode with its ten best results (score, level reached in the level mode, date, deal number) and
// its statistics (games played, average and best score, the longest run of levels passed).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"
#include "game/state/ScoreClient.h"

namespace gf {
class Sprite;
}

class ScoresDialog : public ModalDialog {
public:
    static ScoresDialog* create() { return gf::createNode<ScoresDialog>(); }
    // A new dialog on `mode`'s tab (0 level, 1 classic, 2 survival), added to `parent`.
    static ScoresDialog* open(gf::Node* parent, int mode, int zOrder = 4000);

    // Builds itself the first time it enters the scene (its layout, then LoadLayout).
    void onEnter() override;
    // Wires up the widgets of the layout just loaded.
    void LoadLayout();
    // Shows the tab of a mode: its table and its figures; tab 3 (kOnline) the online boards.
    void showMode(int mode);
    static constexpr int kOnline = 3;
    // The online tab: the top ten of the last classic deal and of today's daily deal, as the
    // score service answers (looked for every frame until both are in), and who the player
    // plays as.
    void showOnline();
    // One board's column; `waiting` while its answer has not come.
    void showOnlineBoard(int column, const std::string& title, const std::optional<std::vector<OnlineScore>>& scores, bool waiting);
    // Boards of the online tab whose answer has not come.
    int boardsAwaited() const { return boardsAwaited_; }
    // Whether a board of the online tab came back without an answer.
    bool boardsUnanswered() const { return boardsUnanswered_; }
    // "btnname": asks the platform for a name (the page's prompt) and keeps it.
    void chooseName();
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    int mode = 1;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* scoresRoot = nullptr;
    gf::Sprite* scoresMask = nullptr;
    gf::Node* body = nullptr;  // "scorebody": the lines of the table, made anew for each tab
    // Answers may come after the dialog has gone: they hold this and look first.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int boardsAwaited_ = 0;
    bool boardsUnanswered_ = false;
};
