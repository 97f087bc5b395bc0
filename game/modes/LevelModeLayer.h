// The level mode: a 10 × 10 board cleared level after level, each level with a target score;
// coins paid at every level end, three play items bought with them, and the level, score and
// board kept so that an unfinished game can be continued.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "game/base/AutomationInfo.h"
#include "game/base/ModeScenes.h"
#include "game/board/BoardLayer.h"
#include "game/dialogs/ColourPickerOwner.h"
#include "game/modes/PlayItems.h"

namespace gf {
class Layer;
class Scene;
class Sprite;
}  // namespace gf

class LevelModeLayer : public BoardLayer,
                         public screen::CanvasLayout,
                         public AutomationInfo,
                         public RestorableModeLayer,
                         public ColourPickerOwner {
public:
    // A new scene holding a new, initialised level-mode layer (without it if init fails).
    static gf::Scene* createScene();
    // A new, initialised layer (autoreleased), or null when it cannot be initialised.
    static LevelModeLayer* create();

    LevelModeLayer();
    // The board where the new canvas puts it, the header, the item bar and the hints around it.
    void layOut() override;
    ~LevelModeLayer() override;

    // Builds the screen and starts the first level (the saved one when there is progress).
    bool init() override;

    // The progress prompt's "continue": whether the first board is the saved one. In time when
    // called before the board is laid (0.8 s after init).
    void setRestoreSaved(bool restore) override { restoreSaved = restore; }

    // ---- the level start ----
    void restart() override;
    void readyElements() override;
    void goElements() override;
    // Restores the saved board (or deals a new one) without touching the running score, then
    // empties the saved board.
    void initMatrix() override;
    // The level mode's board at the current level (part level − 1 of the deal, its target).
    play::Setup setupFor(std::uint32_t dealNumber) const override;

    // ---- scoring, the target and saving ----
    void addScore(int points) override;
    void shakeCurScore() override;
    void animationEvent(gf::Armature* armature, gf::MovementEventType type, const std::string& movement) override;
    // Board, level and running score into the profile (which saves).
    void saveMatrixData() override;
    void lastTipsSaveData() {}
    void onCoinChange() override;

    // ---- the level end ----
    void noMoveLeft(int tilesLeft) override;
    void payEndBonus() override;
    // One coin sprite from `from` to the coin counter, leaving after `delay`; `coins` is
    // credited when it lands.
    void rewardLastCoin(gf::Vec2 from, int coins, float delay);
    void checkOver() override;
    int levelReached() const override { return currentLevel; }
    // The keys of the screen: Escape pauses (as the pause button), 1 to 3 the play items,
    // Ctrl+C copies the deal number, F1 opens the help on the level mode's page.
    bool keyShortcut(int keyCode) override;
    // At the first start of the level mode (for this profile) the help opens on its own, once.
    void showHelpOnce();

    // ---- buttons ----
    void onBtnPause(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // The rating prompt's answers. They use nothing of a layer: the prompt may outlive it.
    static void onRateYes(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    static void onRateNo(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    // ---- play items (PlayItems.cpp) ----
    void onBtnItem1(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // hammer
    void onBtnItem2(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // block recolour
    void onBtnItem3(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // colour picker
    void updateItemCount() override;
    bool itemTouch(TileSprite* touched) override;
    void bombSelectItem(TileSprite* tile);
    // The hammer lands on `tile`: paid (payForUse), then the block bursts.
    void useComboItem(TileSprite* tile);
    void changeMatrixColor(TileSprite* tile);
    // Replaces a tile standing on the board by a tile of `colour`, paid as a use of the colour
    // picker; false (nothing done or paid) when the tile is null, already bursting or no longer
    // on the board.
    bool changeElementColor(TileSprite* tile, int colour) override;
    void spawnChangeColorEffect() override;
    // The colour picker closed: its button stops pulsing and no item is armed.
    void disarmColourPicker() override;
    // The tile and those of its eight neighbours that hold a tile: left, right, below, above,
    // above-left, above-right, below-left, below-right.
    std::vector<TileSprite*> blockAround(const TileSprite* tile) const;

    // The state line of the automation: "level" and "targetScore".
    void describe(const std::function<void(const char* key, int value)>& put) const override;

    // ---- the level ----
    std::int32_t currentLevel = 1;
    std::int32_t targetScore = 0;
    bool targetReached = false;
    std::int32_t endBonus = 2000;

    // ---- screen (non-owning pointers to children of the layer) ----
    gf::Node* bannerLayer = nullptr;
    gf::Node* targetScoreLabel = nullptr;  // "targetscore"
    gf::Node* levelLabel = nullptr;        // "curlevel"
    gf::Node* coinCountLabel = nullptr;    // "curjinbicount"
    gf::Node* targetMark = nullptr;        // the "egg_target_xiao" mark of a reached target
    gf::Vec2 coinTarget;                   // world position of "curjinbipos"
    gf::Vec2 targetLabelPos;               // world position of "targetscore"
    gf::Vec2 coinSource;                   // world position of "rewardcoinpos" when the coins leave
    gf::Vec2 tipPoint;                     // centre of the group preview and of the item hints
    gf::ui::AnimationHandle panelUpAction;

    // ---- play items ----
    // The widgets of item k (1 to 3).
    ItemSlot& item(int k) { return itemSlots[static_cast<std::size_t>(k - 1)]; }
    const ItemSlot& item(int k) const { return itemSlots[static_cast<std::size_t>(k - 1)]; }
    std::array<ItemSlot, kPlayItemCount> itemSlots{};
    std::int32_t hammerRow = 0, hammerCol = 0;
    std::int32_t recolourIndex = 0;
    bool hammerInFlight = false;  // a blow has been started and has not landed yet

private:
    // The hint of each item, hidden, at tipPoint; the buttons, badges and count labels of the layout.
    void initItemHints();
    void attachItemWidgets(gf::ui::Widget* root);
    void onBtnItem(int k, gf::ui::TouchEventType type);
    // Pays one use of item k: one held item when the player has any, else its price in coins
    // (play::payForItem); false when the player has neither.
    bool payForUse(int k);
    void disarmItem(int k);
    void armItem(int k);
    void openColourPicker(TileSprite* tile);
    void landHammer();
    void repaintCell(int row, int col, int colour);
    void clearHintAndSelection();
    void celebrateTarget();
    // Backspace leads back to the menu.
    void addBackKey();
    void fillBanner();
    void loadLayout();
    // The header, the item bar, the preview and the item hints where the arrangement puts them.
    void placeWidgets();
    gf::Node* background_ = nullptr;
    gf::Vec2 worldOfTile(const TileSprite* tile) const;

    int changedRow_ = -1, changedCol_ = -1;  // the cell the colour picker last repainted
};
