// The board every mode carries, as the player sees it: it maps a touch to a cell, asks the game's
// session (play::Session: the board, the deal, the score, the history, the modes' rules) what a
// move does, and plays the outcome — selection, bursts paced tile by tile with flying numbers,
// falls, columns sliding, the end of a board with hint and bonus, and the pacing of sounds. A mode
// layer derives from it, gives its BoardParams and overrides the hooks where its screen differs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Armature.h"
#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "engine/ui/LayoutReader.h"
#include "game/base/SavableModeLayer.h"
#include "game/base/KeyFocus.h"
#include "game/base/ScreenLayout.h"
#include "game/board/BoardParams.h"
#include "game/board/BoardStates.h"
#include "game/board/DealPar.h"
#include "game/board/FlyingScores.h"
#include "game/board/TileSprite.h"
#include "game/board/SoundPacer.h"
#include "game/state/Profile.h"
#include "game/state/CoinListener.h"
#include "play/Session.h"
#include "rules/Deal.h"

namespace gf {
class Action;
class Scene;
class Sprite;
namespace ui {
class Widget;
}
}  // namespace gf

class BoardLayer : public gf::ColorLayer, public CoinListener, public SavableModeLayer {
public:
    // A flying score number (FlyingScores.h) and a paced sound (SoundPacer.h).
    using FlyScore = ::FlyScore;
    using SoundEffect = ::SoundEffect;

    // Builds the scene the game goes to when a game is over, from the game that ended. Handed over
    // at launch (the result dialog, ResultDialog::createScene); unset, a game over shows nothing.
    static inline std::function<gf::Scene*(const FinishedGame& finished)> resultSceneFactory;

    explicit BoardLayer(const BoardParams& params);
    ~BoardLayer() override;

    // ---- set-up, called by the mode's init ----
    void createElementLayer();
    // Geometry (originX, originY, touchRect) where the screen's arrangement puts the board, and
    // an empty matrix.
    void initGeometry();
    // The board's size with its frame, in design units.
    gf::Size boardOuterSize() const;
    // Moves the board (the layer, so that the board's own coordinates stay) to where the
    // arrangement of the canvas as it is now puts it; the mode then lays out its widgets.
    void standBoard();
    // Flying numbers head for the score label where it stands now.
    void aimAtScoreLabel();
    // How the screen stands on the canvas: the board, the header, the bar.
    screen::ModeArrangement arrangement;
    // The frame's bars around the board, across, before the grid's scale.
    static constexpr float kFrameThickness = 12.0f;
    // The per-frame update and the one-by-one touch listener.
    void initInput();
    // The group preview (count, text, points) around `centre`.
    void initTipPreview(gf::Vec2 centre);
    // Moves the preview to `centre` (a point of the canvas).
    void placeTipPreview(gf::Vec2 centre);
    // Looks the board's widgets up in the mode's layout; the root may be null and any widget
    // may be missing.
    void attachLayout(gf::ui::Widget* root);
    void initBackGroundGrid();

    // ---- geometry and filling ----
    gf::Vec2 positionOfElement(int row, int col) const;
    TileSprite* getElementByPos(gf::Vec2 point) const;
    // The tile at (row, col), or null for an empty cell or a cell outside the board.
    TileSprite* elementAt(int row, int col) const;
    bool insideBoard(int row, int col) const { return row >= 0 && row < rowCount && col >= 0 && col < colCount; }
    // Deals a new board (the deal a player asked for, else a random one) or restores the saved one.
    virtual void initMatrix();
    // Puts a new tile of `kind` into cell (row, col).
    virtual void createAndDropElement(int row, int col, int kind, bool placeDirectly);
    // Puts one tile of a newly dealt board into its cell (the classic deal drops nothing).
    virtual void dealElement(int row, int col, int kind) { createAndDropElement(row, col, kind, false); }
    // Hands every tile on the board back to the pool and empties every cell.
    void clearBoard();
    // Hands every tile back to the pool, then stands a tile of each kind in `kinds` (row-major,
    // row 0 first; negative and unknown kinds leave the cell empty) directly on its cell; the
    // session goes on from that board (with the score and the deal as they are).
    void layBoard(const std::int32_t* kinds, int cellCount);
    // The session's board shown again, tile by tile (after an undo).
    void showSessionBoard();

    // ---- the entry sequence of a game ----
    virtual void restart();
    void gameRestart() { restart(); }
    virtual void restartContents();
    virtual void readyElements();
    virtual void goElements();

    // ---- touches, selection and bursts ----
    bool onTouchBegan(gf::Touch& touch);
    void onTouchMoved(gf::Touch&) {}
    void onTouchEnded(gf::Touch&) {}
    void onTouchCancelled(gf::Touch&) {}
    // The touch handler from the point of the board it hit.
    void handleTouchAt(gf::Vec2 point);
    // Selects the group `seed` belongs to (pendingArray, in the order the flood reached it); false
    // when it is no group of two or more.
    bool selectGroupFrom(TileSprite* seed);
    // Bursts the group at (row, col) through the session and plays it (the selection's tiles hop
    // first); false when the session bursts nothing there.
    bool burstAt(int row, int col);
    // Plays a burst: each tile of the outcome explodes in turn with its points.
    void removeElements(const play::Outcome& outcome, int groupSize);
    // The cells whose tiles are still waiting to burst on screen.
    std::vector<std::uint8_t> stillWaiting() const;
    // Schedules the burst of `tile` after `delay`; it pays the points its cell has then
    // (burstPointsAt) and takes `bonusValue` off the end bonus.
    void explodeElement(TileSprite* tile, float delay, int bonusValue = 0);
    void actionEndCallback(gf::Node* node);
    void particleEndCallback(gf::Node* node);
    FlyScore makeEffectScore(gf::Vec2 p, int points);
    virtual void addScore(int points);
    virtual void shakeCurScore();
    void updateTipScore();
    virtual void animationEvent(gf::Armature* armature, gf::MovementEventType type, const std::string& movement);

    // ---- the per-frame update and the settle step ----
    void update(float dt) override;
    double quietFor() const override;
    virtual void tickClassic(float dt);
    // The settle step once the bursts are over: the session lets the tiles fall and the columns
    // close up, and the tiles on screen follow (a hop and a fall, a slide).
    void settleBoard();
    void classicFillFreeSpace(const std::vector<rules::Fall>& falls);
    void checkMoveCol(const std::vector<rules::ColumnShift>& shifts);
    // A tile is busy while it is exploding or runs more than one action.
    static bool isBusy(const TileSprite* tile);

    // ---- the game ----
    // The session of the board being played (made when the board is dealt or restored).
    play::Session& session() { return *session_; }
    const play::Session& session() const { return *session_; }
    bool hasSession() const { return session_.has_value(); }
    // The board as the session has it; a tile whose burst is scheduled is gone.
    rules::Board position() const { return session_ ? session_->board() : rules::Board(rowCount, colCount); }
    // The board as it is kept: the session's, with the tiles still waiting to burst on screen
    // (their points are not in the shown score yet).
    rules::Board boardToSave() const;
    // The numbered deal the board's tiles come from (see Profile::takeDeal), as far as dealt.
    rules::Deal deal() const { return session_ ? session_->deal() : rules::Deal(); }
    // What the session is set up with for this mode's board and `dealNumber`.
    virtual play::Setup setupFor(std::uint32_t dealNumber) const;
    // A session for a new board of deal `dealNumber` (in `part`, else the mode's), and its tiles
    // dealt into the cells.
    void dealBoard(std::uint32_t dealNumber, std::optional<std::uint32_t> part = std::nullopt);

    // ---- moves, hint and the end of a game ----
    // Whether a move is left on the session's board; adds to `count` the tiles the test looked at
    // (every tile, less the survival mode's stones, when no move is left).
    bool hasMoveLeft(int& count) const;
    void showTips();
    void clearTips();
    virtual void showLastTips();
    virtual void blinkTilesLeft();
    virtual void burstTilesLeft();
    virtual void payEndBonus();
    void shakeBonusScore();
    virtual void checkOver();
    // Replaces the running scene, through a 0.5 s fade, with the result dialog of this mode
    // showing displayScore.
    void showResult();
    // The game is over with displayScore: it is counted in the mode's records, and what ended is
    // returned for the result screen (and kept as Profile::lastGame for the deal dialog).
    FinishedGame finishGame();
    // The taps of the game as it was played from its deal, [row, col] each on the board as it
    // stood before it (what the score service replays; see play::Session::wholeMoveTaps). None
    // when the board was not dealt whole in this run (a restored board) or they are not known.
    std::optional<std::vector<std::pair<int, int>>> playedTaps() const;
    // The level a finished game reached (the level mode's), else 0.
    virtual int levelReached() const { return 0; }

    // ---- the par of the deal ----
    // The board this game was dealt, as the par knows it.
    DealPar::Key parKey() const;
    // Asks for the par of the board just dealt or restored (a board restored mid-game keeps the
    // par of its deal).
    void requestPar(bool dealtNow);
    // ⌊gainedScore / 1000 + 0.5⌋, +10 for an empty board, exactly 5 for 1 to 5 tiles left.
    int computeRewardCoins(int tilesLeft) const;
    // Sends the bonus lines (or none); returns the time they need (0.15 s a line).
    float payBonusLines();

    // ---- sounds ----
    void requestSoundEffect(const std::string& fileName, float interval) { soundEffects.request(fileName, interval); }
    void pumpSoundEffects(float dt) { soundEffects.pump(dt); }
    void playPopSound() { ::playPopSound(popSoundIndex); }

    // ---- saving and undo ----
    void saveMatrixData() override;
    int getGameState() const override { return gameState; }
    // Goes back to the board as it stood settled before the last burst (the session's history).
    virtual void undoAction();
    // Whether an undone burst waits to be done again.
    bool canRedo() const { return session_ && session_->canRedo(); }
    // Does the last undone burst again, as a tap on it would, once the board is at rest; a new
    // burst of the player's own forgets what was undone.
    void redoAction();
    // Forgets every undone burst and what undo could go back to (a new board, the survival stones).
    void clearUndoHistory();
    void onCoinChange() override {}

    // ---- the keyboard ----
    // The arrows move a cursor over the board's cells and show it; Enter or Space taps the cell
    // under it as a touch there would. Tab moves to the screen's buttons (screenFocus), where
    // Enter or Space presses the focused one; an arrow goes back to the board. The cursor and
    // the focus show only while the keys are in use (a touch hides them).
    void onBoardKey(int keyCode);
    // The cell under the cursor, when the cursor shows.
    bool cursorShown() const;
    // A key of the mode's own (its shortcuts); true when the mode took it.
    virtual bool keyShortcut(int /*keyCode*/) { return false; }
    // Presses a button of the mode's screen by name, as a touch would, when it can be pressed.
    bool pressScreenButton(const char* name);
    int cursorRow = 0, cursorCol = 0;
    gf::Sprite* cursorSprite = nullptr;  // child of elementLayer
    KeyFocus screenFocus;

    // ---- hooks of the modes ----
    // The settle step found no move left with `tilesLeft` tiles on the board (state 0).
    virtual void noMoveLeft(int tilesLeft);
    // Right after the touched cell is found: true ends the handling at once (a stone).
    virtual bool ignoreTouch(TileSprite* touched);
    // After the hint is cleared: true when an armed play item took the touch.
    virtual bool itemTouch(TileSprite* touched);

    static constexpr const char* kLandingSound = "plinkett_landing.mp3";

    const BoardParams params;

    // ---- board (geometry and tiles) ----
    std::vector<TileSprite*> matrix;  // rowCount × colCount, row-major, row 0 at the bottom; not owned
    int colCount = 0;
    int rowCount = 0;
    float originX = 0, originY = 0;
    float touchRect[4] = {0, 0, 0, 0};  // min x, min y, max x, max y
    gf::Node* elementLayer = nullptr;
    bool restoreSaved = false;
    int gameState = gamestate::kEntering;  // see BoardStates.h

    // The score when the board was dealt, and whether it was dealt whole then (not restored):
    // the level mode compares what the par adds to it with its target.
    std::int32_t scoreAtDeal = 0;
    bool dealtWhole = false;

    // ---- selection and scoring ----
    TileSprite* touchedElement = nullptr;
    std::vector<TileSprite*> pendingArray;
    std::int32_t tipScore = 0;
    std::int32_t displayScore = 0;
    std::int32_t committedScore = 0;
    std::int32_t gainedScore = 0;
    FlyingScores flyScores;
    // The points the tile in each cell pays when its burst comes (the session's outcome; a later
    // burst before the board settles may number a waiting tile again).
    std::array<int, rules::kMaxCells> burstPointsAt{};
    gf::Vec2 scoreTarget;
    gf::Node* curScoreLabel = nullptr;
    gf::Node* bestScoreLabel = nullptr;
    gf::Node* tipCountLabel = nullptr;
    gf::Node* tipScoreLabel = nullptr;
    gf::Node* tipTextSprite = nullptr;

    // ---- settling ----
    bool boardBusy = false;
    bool needFill = false;
    void (BoardLayer::*settleStep)(float) = &BoardLayer::tickClassic;

    // ---- hint and end of game ----
    std::vector<TileSprite*> tipsArray;
    float idleTime = 0;
    bool hintBlocked = false;
    int itemMode = itemmode::kNone;  // the armed play item, see BoardStates.h
    int remainingCount = 0;
    int rewardCoins = 0;
    int bonusCounter = 0;
    bool bonusStarted = false;
    gf::Action* endSequence = nullptr;  // the survival mode's running end or stone sequence
    gf::ui::Widget* layoutRoot = nullptr;
    gf::Node* bonusLabel = nullptr;       // "bonusscore"
    gf::Node* remainingLabel = nullptr;   // "remainingcount"
    gf::Node* rewardCoinLabel = nullptr;  // "rewardcoincount"
    gf::ui::AnimationHandle panelDownAction;

    // ---- sounds ----
    SoundQueue soundEffects;
    std::int32_t popSoundIndex = 0;

protected:
    // Runs on the layer: wait `delay`, then `f`.
    void runAfter(float delay, std::function<void()> f);
    int cellIndex(int row, int col) const { return row * colCount + col; }
    // The cell (row, col) of the matrix, which must be on the board.
    TileSprite*& cell(int row, int col) { return matrix[static_cast<std::size_t>(cellIndex(row, col))]; }
    TileSprite* cell(int row, int col) const { return matrix[static_cast<std::size_t>(cellIndex(row, col))]; }
    // Every tile of the board in board order (rows from the bottom, columns from the left).
    template <class F>
    void forEachTile(F f) const {
        for (TileSprite* t : matrix)
            if (t) f(t);
    }
    void clearSelection();
    // The points of bursts that are still flying to the score label: the board has already lost
    // their tiles, so a save or a decision counts them with `displayScore`.
    std::int32_t pointsInFlight() const { return flyScores.points(); }
    // The one element pool: a board plays only after launch has made it.
    static TileSpritePool* pool();
    // The world position of a node's anchor point.
    static gf::Vec2 worldAnchor(const gf::Node* node);
    // A label's pulse: four scalings of `step` seconds each, unless it pulses already (or the
    // player wants less motion).
    static void pulse(gf::Node* label, double step, const std::array<float, 4>& scales);
    // The session, once the board has been dealt or restored.
    std::optional<play::Session> session_;

private:
    void updateCursor();
    bool cursorShownBefore_ = false;  // the cursor showed at the last frame
    void burstStep(TileSprite* tile, int bonusValue);
    void playCombo(int level);
};

