// Games played through the game's own screens — taps on the cells a player sees, undo and redo,
// the level mode's items pressed on its buttons — give their move lists; a session alone, with
// nothing of the engine, replays each list from the deal to the same board and score.
#include <gtest/gtest.h>

#include "engine/anim/Armature.h"
#include "engine/core/Layer.h"
#include "game/base/WorkingLayers.h"
#include "game/board/BoardView.h"
#include "game/dialogs/ColourPickerDialog.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/modes/SurvivalModeLayer.h"
#include "play/Session.h"
#include "tests/game/modes/CasualFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::CasualFixture;
using play::Move;
using Picture = std::vector<std::string>;

// The board as the screen shows it: the tile standing in each cell.
rules::Board shown(const BoardLayer* layer) {
    rules::Board board(layer->rowCount, layer->colCount);
    for (int i = 0; i < board.cellCount(); ++i)
        if (const TileSprite* t = layer->matrix[static_cast<std::size_t>(i)]) board.setIndex(i, static_cast<rules::Tile>(t->getImgIndex()));
    return board;
}

// Waits until the board takes a move again, or has ended.
bool untilMoveOrEnd(BoardFixture& f, const BoardLayer* layer) {
    return f.h.until([layer] { return BoardView(*layer).awaitsMove() || layer->gameState != gamestate::kPlaying; }, 10);
}

// The player's pick: the largest group on the screen that a tap bursts (never stones), `skip`
// groups down the list so that games differ from the hint's.
std::optional<play::Cell> pick(const BoardLayer* layer, int skip) {
    const rules::Board board = shown(layer);
    std::vector<rules::Group> groups = board.groups(rules::Stones::Inert);
    if (groups.empty()) return std::nullopt;
    std::stable_sort(groups.begin(), groups.end(), [](const rules::Group& a, const rules::Group& b) { return a.size() > b.size(); });
    const rules::Group& g = groups[static_cast<std::size_t>(skip) % groups.size()];
    return play::Cell{board.rowOf(g.cells[0]), board.colOf(g.cells[0])};
}

// Taps the picked group on the screen and notes the tap.
bool tapPicked(BoardFixture& f, BoardLayer* layer, std::vector<Move>& moves, int skip) {
    const std::optional<play::Cell> cell = pick(layer, skip);
    if (!cell) return false;
    f.tapCell(layer, cell->row, cell->col);
    moves.push_back(Move::tap(cell->row, cell->col));
    f.h.frames(1);
    return untilMoveOrEnd(f, layer);
}

void expectReplayed(const play::Setup& setup, const std::vector<Move>& moves, const Picture& board, int score) {
    SCOPED_TRACE(play::formatMoves(moves));
    std::string error;
    const play::Session replayed = play::Session::replay(setup, moves, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(replayed.board().picture(), board);
    EXPECT_EQ(replayed.score(), score);
}

TEST(WindowReplay, AClassicGameWithUndoAndRedoReplaysToItsEndAndScore) {
    BoardFixture f;
    Profile::requestedDeal = 20240611;
    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->deal().number(), 20240611u);
    std::vector<Move> moves;
    for (int turn = 0; layer->gameState == gamestate::kPlaying; ++turn) {
        ASSERT_LT(turn, 200);
        ASSERT_TRUE(tapPicked(f, layer, moves, turn % 3));
        if (turn == 3 || turn == 9) {  // a step back and forward again
            layer->undoAction();
            moves.push_back(Move::undo());
            layer->redoAction();
            moves.push_back(Move::redo());
            ASSERT_TRUE(untilMoveOrEnd(f, layer));
        }
        if (turn == 6) {  // a step back, then another group
            layer->undoAction();
            moves.push_back(Move::undo());
            ASSERT_TRUE(untilMoveOrEnd(f, layer));
        }
    }
    const Picture left = BoardFixture::picture(layer);
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == gamestate::kDecided; }, 30));
    expectReplayed(play::Setup::forMode(play::Mode::Classic, 20240611), moves, left, layer->displayScore);
}

TEST(WindowReplay, ASurvivalGameReplaysThroughItsStonesAndNewTiles) {
    BoardFixture f;
    Profile::requestedDeal = 777;
    f.h.engine.runWithScene(SurvivalModeLayer::createScene());
    SurvivalModeLayer* layer = gSurviveWorkingLayer.get();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == gamestate::kPlaying; }, 5));
    std::vector<Move> moves;
    int stoneRounds = 0;
    // Until the board has turned to stone twice, or the game ends.
    for (int turn = 0; stoneRounds < 2 && layer->gameState != gamestate::kDecided; ++turn) {
        ASSERT_LT(turn, 400);
        if (layer->gameState != gamestate::kPlaying) {
            ++stoneRounds;
            ASSERT_TRUE(f.h.until([layer] { return layer->gameState != gamestate::kEnding; }, 5));
            ASSERT_TRUE(untilMoveOrEnd(f, layer));
            continue;
        }
        if (!pick(layer, 0)) {
            ASSERT_TRUE(f.h.until([layer] { return layer->gameState != gamestate::kPlaying; }, 5));
            continue;
        }
        ASSERT_TRUE(tapPicked(f, layer, moves, turn % 2));
    }
    ASSERT_TRUE(f.h.until([layer] { return layer->flyScores.empty() && layer->gameState != gamestate::kEnding; }, 10));
    EXPECT_GE(stoneRounds, 1);
    expectReplayed(play::Setup::forMode(play::Mode::Survival, 777), moves, BoardFixture::picture(layer), layer->displayScore);
}

TEST(WindowReplay, ALevelPlayedWithEveryItemReplaysToItsEndAndScore) {
    if (!CasualFixture::contentBuilt()) GTEST_SKIP() << "the level mode's layout is not in the build tree";
    CasualFixture f;
    Profile::addCoins(1000);
    Profile::requestedDeal = 4096;
    LevelModeLayer* layer = f.startCasual();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->deal().number(), 4096u);
    std::vector<Move> moves;
    const auto press = [&](const char* name) { CasualFixture::press(CasualFixture::widget(layer, name)); };
    for (int turn = 0; layer->gameState == gamestate::kPlaying; ++turn) {
        ASSERT_LT(turn, 200);
        const std::optional<play::Cell> cell = pick(layer, 0);
        ASSERT_TRUE(cell);
        if (turn == 2) {  // the hammer on the picked tile
            press("item1btn");
            f.tapCell(layer, cell->row, cell->col);
            moves.push_back(Move::hammer(cell->row, cell->col));
            f.h.frames(1);  // the tap arrives, the hammer swings
            ASSERT_TRUE(layer->hammerInFlight);
            ASSERT_TRUE(f.h.until([layer] { return !layer->hammerInFlight; }, 5));
            ASSERT_TRUE(untilMoveOrEnd(f, layer));
        } else if (turn == 4) {  // the block recolour, then its cells in their new colour
            press("item2btn");
            f.tapCell(layer, cell->row, cell->col);
            moves.push_back(Move::recolour(cell->row, cell->col));
            f.h.frames(1);
            ASSERT_EQ(layer->itemMode, itemmode::kNone) << "the recolour took the tap";
            ASSERT_TRUE(f.h.until([&] { return layer->elementAt(cell->row, cell->col)->getImgIndex() == layer->recolourIndex; }, 5));
            // Every cell of the block is repainted as its own animation ends.
            ASSERT_TRUE(f.h.until([layer] {
                for (gf::Node* child : layer->getChildren())
                    if (auto* a = dynamic_cast<gf::Armature*>(child); a && a->getArmatureName() == "33_2") return false;
                return true;
            }, 5));
        } else if (turn == 6) {  // the colour picker: the picked tile turns yellow
            press("item3btn");
            f.tapCell(layer, cell->row, cell->col);
            f.h.frames(1);
            ColourPickerDialog* picker = nullptr;
            for (gf::Node* child : layer->getChildren())
                if (auto* p = dynamic_cast<ColourPickerDialog*>(child)) picker = p;
            ASSERT_NE(picker, nullptr);
            const int colour = layer->elementAt(cell->row, cell->col)->getImgIndex() == 0 ? 1 : 0;
            CasualFixture::press(gf::ui::Widget::seekByName(picker->layoutRoot, "btnegg" + std::to_string(colour + 1)));
            moves.push_back(Move::paint(cell->row, cell->col, colour));
            ASSERT_TRUE(f.h.until([&] { return layer->elementAt(cell->row, cell->col)->getImgIndex() == colour; }, 5));
        } else {
            ASSERT_TRUE(tapPicked(f, layer, moves, turn % 2));
        }
    }
    // The level is settled in the profile when it ends: passed, its score with the bonus.
    const Picture left = BoardFixture::picture(layer);
    ASSERT_EQ(Profile::playerData.curLevel, 2) << "the level passes on this deal";
    expectReplayed(play::Setup::forMode(play::Mode::Level, 4096), moves, left, Profile::playerData.curScore);
}

}  // namespace
