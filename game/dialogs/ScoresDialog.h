// The game's own high-score tables, shown when no phone service has leaderboards: a tab for each
// mode with its ten best results (score, level reached in the level mode, date, deal number) and
// its statistics (games played, average and best score, the longest run of levels passed).
#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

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
    // Shows the tab of a mode: its table and its figures.
    void showMode(int mode);
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    int mode = 1;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* scoresRoot = nullptr;
    gf::Sprite* scoresMask = nullptr;
    gf::Node* body = nullptr;  // "scorebody": the lines of the table, made anew for each tab
};
