// The screen the classic and the survival modes share: the layout "playscene_classic.ExportJson"
// with its scores and its three buttons (new game, undo, menu), the background, the board, the
// touch and key listeners. Each of the two modes derives from it and adds its own rules.
#pragma once

#include "engine/ui/Widget.h"
#include "game/base/ScreenLayout.h"
#include "game/board/BoardLayer.h"

class ClassicScreenLayer : public BoardLayer, public screen::CanvasLayout {
public:
    // The board where the new canvas puts it, the header and the bar beside or around it.
    void layOut() override;
    static constexpr const char* kLayoutFile = "playscene_classic.ExportJson";

    // New game: asks for the full-screen ad and clicks; only while playing, a new board.
    void onBtnPause(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // Back to the menu: clicks; only while playing, saves the board and its scores and fades
    // over to the main menu in 0.6 s.
    void onBtnMenu(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // One burst back: clicks; only while playing and with history.
    void onBtnUndo(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // The last undone burst again: clicks; only while playing and after an undo.
    void onBtnRedo(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // Play a deal: clicks; opens the deal dialog, which offers the last finished game's number;
    // a number played there is the next board, dealt at once while playing.
    void onBtnDeal(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    // The keys of the screen: Ctrl+Z undo, Shift+Ctrl+Z or Ctrl+Y redo, Ctrl+N a new game and
    // Escape the menu button (which saves), each as its button; Ctrl+C copies the deal number,
    // F1 opens the help on this mode's page.
    bool keyShortcut(int keyCode) override;

    // The tree of the layout (a child of the layer), or null when it could not be loaded.
    gf::ui::Widget* classicRoot = nullptr;

protected:
    explicit ClassicScreenLayer(const BoardParams& params);

    // The mode's init, after it has set up the colour layer, restoreSaved, its working pointer
    // and the undo owner: builds the screen, then restart() and the board's background.
    bool buildScreen();
    // The layout has been loaded and placed, its widgets found (root may be null).
    virtual void layoutLoaded(gf::ui::Widget* /*root*/) {}
    // Points still flying to the score label land at once (they may raise the best score).
    void landFlyingScores();

private:
    // The header and the bar where the arrangement puts them.
    void placeWidgets();
    gf::Node* background_ = nullptr;
};
