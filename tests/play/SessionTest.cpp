// The session on its own, without the engine: boards drawn as pictures (top line first, the last
// line is row 0; a digit is a tile, 5 a stone, '.' an empty cell), moves, and what they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "play/Session.h"
#include "rules/Deal.h"
#include "solver/Solver.h"

namespace {

using play::Cell;
using play::Mode;
using play::Move;
using play::Session;
using Picture = std::vector<std::string>;

play::Setup small(Mode mode, int rows, int cols, int colours = 5) {
    play::Setup setup = play::Setup::forMode(mode, 4242);
    setup.rows = rows;
    setup.cols = cols;
    setup.colours = colours;
    return setup;
}

Session fromPicture(const play::Setup& setup, const Picture& picture, int score = 0) {
    return Session(setup, rules::Board::fromPicture(setup.rows, setup.cols, picture), score, 0);
}

struct GameCase {
    const char* name;
    play::Setup setup;
    Picture start;
    std::vector<Move> moves;
    int score;
    Picture board;  // as rules::Board::picture() trims it
    bool boardOver, gameOver;
    int bonus;
    int coins;
    bool levelPassed;
};

TEST(Session, MovesOnAPictureGiveTheScoreTheBoardAndTheEnding) {
    const GameCase cases[] = {
        // Four tiles pay 5 + 15 + 25 + 35; an empty board the whole bonus.
        {"classic, cleared", small(Mode::Classic, 2, 2), {"00", "00"}, {Move::tap(0, 0)}, 80 + 2000, {}, true, true, 2000, 0, false},
        // The tile above falls, the right column closes up, and the two tiles it brings together burst.
        {"classic, fall and close", small(Mode::Classic, 2, 3), {"1..", "001"}, {Move::tap(0, 0), Move::tap(0, 1)}, 20 + 20 + 2000, {}, true, true, 2000, 0, false},
        // Two tiles left take 20 and 60 off the bonus.
        {"classic, two left", small(Mode::Classic, 1, 4), {"0012"}, {Move::tap(0, 1)}, 20 + 1920, {"12"}, true, true, 1920, 0, false},
        {"classic, ten left: no bonus", small(Mode::Classic, 1, 12), {"001234123412"}, {Move::tap(0, 0)}, 20, {"1234123412"}, true, true, 0, 0, false},
        {"classic, undo", small(Mode::Classic, 2, 3), {"1..", "001"}, {Move::tap(0, 0), Move::undo()}, 0, {"1..", "001"}, false, false, 0, 0, false},
        {"classic, undo then redo", small(Mode::Classic, 2, 3), {"1..", "001"}, {Move::tap(0, 0), Move::undo(), Move::redo()}, 20, {"11"}, false, false, 0, 0, false},
        // Level 1 wants 1000: the bonus carries a small board over it; coins for an empty board.
        {"level, cleared", small(Mode::Level, 2, 2), {"00", "00"}, {Move::tap(0, 0)}, 2080, {}, true, false, 2000, 10, true},
        {"level, two left: five coins", small(Mode::Level, 1, 4), {"0012"}, {Move::tap(0, 0)}, 1940, {"12"}, true, false, 1920, 5, true},
        {"level, under the target", small(Mode::Level, 1, 12), {"001234123412"}, {Move::tap(0, 0)}, 20, {"1234123412"}, true, true, 0, 0, false},
        // A board without moves turns to stone and the empty cells take new tiles (of one colour here).
        {"survival, stones", small(Mode::Survival, 2, 3, 1), {"5..", "001"}, {Move::tap(0, 0)}, 20, {"000", "550"}, false, false, 0, 0, false},
        {"survival, stones burst with nothing", small(Mode::Survival, 2, 3, 1), {"0..", "550"}, {Move::tap(0, 0), Move::tap(1, 0)}, 0, {"0..", "550"}, false, false, 0, 0, false},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = fromPicture(c.setup, c.start);
        for (const Move& move : c.moves) session.play(move);
        EXPECT_EQ(session.score(), c.score);
        EXPECT_EQ(session.board().picture(), c.board);
        EXPECT_EQ(session.boardOver(), c.boardOver);
        EXPECT_EQ(session.gameOver(), c.gameOver);
        EXPECT_EQ(session.lastEnding().bonus, c.bonus);
        EXPECT_EQ(session.lastEnding().coins, c.coins);
        EXPECT_EQ(session.lastEnding().levelPassed, c.levelPassed);
    }
}

TEST(Session, AnOutcomeSaysEachTilesPointsTheFallsTheShiftsAndTheEnd) {
    Session session = fromPicture(small(Mode::Classic, 2, 3), {"1..", "001"});
    const play::Outcome first = session.tap({0, 1});
    ASSERT_TRUE(first.accepted);
    EXPECT_EQ(first.kind, 0);
    EXPECT_EQ(first.burst, (std::vector<play::TileValue>{{0, 5}, {1, 15}}));
    EXPECT_EQ(first.points, 20);
    ASSERT_EQ(first.falls.size(), 1u);
    EXPECT_EQ(first.falls[0].from, 3);  // (1, 0) down to (0, 0)
    EXPECT_EQ(first.falls[0].to, 0);
    ASSERT_EQ(first.shifts.size(), 1u);
    EXPECT_EQ(first.shifts[0].from, 2);
    EXPECT_EQ(first.shifts[0].to, 1);
    EXPECT_FALSE(first.ending.reached);

    Session ends = fromPicture(small(Mode::Classic, 2, 4), {"34..", "1200"});
    const play::Outcome last = ends.tap({0, 2});
    ASSERT_TRUE(last.ending.reached);
    EXPECT_EQ(last.ending.tilesLeft, 4);
    // The tiles left burst from the top row down, each row from the left: 3, 4, then 1, 2.
    EXPECT_EQ(ends.board().picture(), (Picture{"34", "12"}));
    EXPECT_EQ(last.ending.bonusTiles, (std::vector<play::TileValue>{{4, 20}, {5, 60}, {0, 100}, {1, 140}}));
    EXPECT_EQ(last.ending.bonus, 2000 - 20 - 60 - 100 - 140);
    EXPECT_EQ(ends.score(), 20 + last.ending.bonus);
}

TEST(Session, TapsThatBurstNothingChangeNothing) {
    Session session = fromPicture(small(Mode::Classic, 2, 3), {"1..", "001"});
    for (const Cell cell : {Cell{0, 2}, Cell{1, 1}, Cell{-1, 0}, Cell{0, 3}, Cell{9, 9}}) {
        SCOPED_TRACE(cell.row * 100 + cell.col);
        EXPECT_FALSE(session.canBurst(cell));
        EXPECT_FALSE(session.tap(cell).accepted);
    }
    EXPECT_EQ(session.board().picture(), (Picture{"1..", "001"}));
    EXPECT_FALSE(session.play(Move::undo()).accepted) << "nothing to undo";
    EXPECT_EQ(session.undoDepth(), 0);

    // A finished game takes no more taps, and its end cannot be undone.
    Session over = fromPicture(small(Mode::Classic, 1, 4), {"0012"});
    ASSERT_TRUE(over.tap({0, 0}).accepted);
    ASSERT_TRUE(over.gameOver());
    EXPECT_FALSE(over.undo());
}

TEST(Session, ANewBurstForgetsWhatWasUndoneAndTheLevelModeKeepsNoHistory) {
    Session session = fromPicture(small(Mode::Classic, 2, 4), {"11..", "0023"});
    ASSERT_TRUE(session.tap({0, 0}).accepted);
    EXPECT_EQ(session.undoDepth(), 1);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.redoDepth(), 1);
    EXPECT_EQ(session.score(), 0);
    ASSERT_TRUE(session.tap({1, 0}).accepted);
    EXPECT_EQ(session.redoDepth(), 0);
    EXPECT_EQ(session.undoDepth(), 1);

    Session level = fromPicture(small(Mode::Level, 2, 4), {"11..", "0023"});
    ASSERT_TRUE(level.tap({0, 0}).accepted);
    EXPECT_FALSE(level.undo());
}

TEST(Session, SurvivalStonesCannotBeUndoneAndAFullBoardWithoutMovesEndsTheGame) {
    Session session = fromPicture(small(Mode::Survival, 2, 3, 1), {"5..", "001"});
    const play::Outcome out = session.tap({0, 0});
    ASSERT_TRUE(out.ending.stones);
    // New tiles column by column from the left, each from the bottom up.
    EXPECT_EQ(out.ending.newTiles, (std::vector<play::NewTile>{{3, 0}, {4, 0}, {2, 0}, {5, 0}}));
    EXPECT_FALSE(session.undo());
    EXPECT_EQ(session.deal().drawn(), 4u);

    // Two colours: the stones come, the two new tiles differ, and no move is left on a full board.
    for (std::uint32_t deal = 1; deal < 50; ++deal) {
        play::Setup setup = small(Mode::Survival, 1, 3, 2);
        setup.deal = deal;
        rules::Deal draws(deal);
        const int a = draws.nextKind(2), b = draws.nextKind(2);
        Session game = fromPicture(setup, {"001"});
        game.tap({0, 0});
        EXPECT_TRUE(game.lastEnding().stones);
        EXPECT_EQ(game.gameOver(), a != b) << deal;
    }
}

TEST(Session, ADealtBoardIsTheDealsOwnInItsSizeAndColours) {
    const Session classic(play::Setup::forMode(Mode::Classic, 123456789));
    std::vector<std::int32_t> kinds(168);
    classic.board().copyKinds(kinds.data());
    EXPECT_EQ(kinds, rules::Deal::board(123456789, 0, 14, 12));

    // The level mode deals part level − 1.
    const Session level3(play::Setup::forMode(Mode::Level, 77, 3));
    std::vector<std::int32_t> levelKinds(100);
    level3.board().copyKinds(levelKinds.data());
    EXPECT_EQ(levelKinds, rules::Deal::board(77, 2, 10, 10));
    EXPECT_EQ(level3.target(), 5500);

    play::Setup three = play::Setup::forMode(Mode::Classic, 5);
    three.rows = 15;
    three.cols = 15;
    three.colours = 3;
    const Session variant(three);
    EXPECT_EQ(variant.board().cellCount(), 225);
    for (int i = 0; i < 225; ++i) EXPECT_LT(variant.board().atIndex(i), 3);

    play::Setup tooBig = three;
    tooBig.rows = 20;
    EXPECT_FALSE(tooBig.valid()) << "a cell index must fit in a byte";
}

// A whole game played by always taking the hint: the solver's replay of its taps scores it the
// same, end bonus included (one copy of the rules for both).
TEST(Session, AGreedyGameScoresAsTheSolversReplayOfItsTaps) {
    for (std::uint32_t deal : {1u, 99u, 123456789u}) {
        Session session(play::Setup::forMode(Mode::Classic, deal));
        const rules::Board start = session.board();
        std::vector<Move> moves;
        std::vector<gf::solver::Move> solverMoves;
        while (!session.gameOver()) {
            const rules::Group hint = session.hint();
            ASSERT_GE(hint.size(), 2);
            const Cell cell{session.board().rowOf(hint.cells[0]), session.board().colOf(hint.cells[0])};
            moves.push_back(Move::tap(cell.row, cell.col));
            solverMoves.push_back({cell.row, cell.col});
            ASSERT_TRUE(session.tap(cell).accepted);
        }
        EXPECT_EQ(session.score(), gf::solver::replay(start, gf::solver::RuleSet::Glimmerfold, solverMoves)) << deal;
        const Session replayed = Session::replay(play::Setup::forMode(Mode::Classic, deal), moves);
        EXPECT_EQ(replayed.board(), session.board());
        EXPECT_EQ(replayed.score(), session.score());
    }
}

// The board on screen bursts tiles one after another and settles only once they have all gone; a
// tap meanwhile numbers the tiles still waiting again with its own group.
TEST(Session, ABurstBeforeTheBoardSettledNumbersTheWaitingTilesAgain) {
    Session session = fromPicture(small(Mode::Classic, 1, 6), {"001122"});
    const play::Outcome first = session.burst({0, 0});
    ASSERT_TRUE(first.accepted);
    EXPECT_FALSE(session.settled());
    EXPECT_EQ(session.board().picture(), (Picture{"..1122"})) << "the holes stay until the board settles";
    // Cell 0 has burst on screen, cell 1 still waits: it goes with the next group, first in cell order.
    const play::Outcome second = session.burst({0, 2}, {1});
    ASSERT_TRUE(second.accepted);
    EXPECT_EQ(second.burst, (std::vector<play::TileValue>{{1, 5}, {2, 15}, {3, 25}}));
    EXPECT_EQ(second.points, 5 - 15 + 15 + 25);
    EXPECT_EQ(session.score(), 5 + 5 + 15 + 25);
    const play::Outcome settled = session.settle();
    ASSERT_EQ(settled.shifts.size(), 2u);
    EXPECT_EQ(session.board().picture(), (Picture{"22"}));
    EXPECT_FALSE(session.checkEnd().reached);

    // Both bursts were made on the same settled board: undo goes back to it, and redo bursts the
    // last one's cell there again.
    EXPECT_EQ(session.undoDepth(), 2);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.board().picture(), (Picture{"001122"}));
    EXPECT_EQ(session.score(), 0);
    const play::Outcome again = session.redo();
    ASSERT_TRUE(again.accepted);
    EXPECT_EQ(again.burst, (std::vector<play::TileValue>{{2, 5}, {3, 15}}));
    EXPECT_EQ(session.redoDepth(), 0);
}

TEST(Session, AHammerBlowTakesTheWaitingTilesInItsBlockWithoutTheirPoints) {
    Session session = fromPicture(small(Mode::Level, 2, 4), {"0123", "4412"});
    ASSERT_TRUE(session.burst({0, 0}).accepted);  // the 4s: 5 and 15
    // Cell 1 still waits; the blow on (1, 1) takes (1, 0), (1, 2), (0, 1) waiting, (0, 0) burst
    // already, and (0, 2).
    const play::Outcome blow = session.strike({1, 1}, {1});
    ASSERT_TRUE(blow.accepted);
    int struck = 0;
    for (const play::TileValue& t : blow.burst) struck += t.value;
    EXPECT_EQ(blow.burst.size(), 5u);
    EXPECT_EQ(struck, 50);
    EXPECT_EQ(session.score(), 5 + 50) << "the waiting tile's 15 is gone";
    session.settle();
    EXPECT_EQ(session.board().picture(), (Picture{"3", "2"}));
}

TEST(Session, PlayItemsActOnATileAndItsNeighbours) {
    struct ItemCase {
        const char* name;
        Mode mode;
        int colours;
        Picture start;
        Move move;
        bool accepted;
        int points;
        Picture board;
    };
    const ItemCase cases[] = {
        // The hammer's tile pays 10 for each tile of its block, the others nothing.
        {"hammer, centre", Mode::Level, 5, {"012", "340", "123"}, Move::hammer(1, 1), true, 90, {}},
        {"hammer, corner", Mode::Level, 5, {"012", "340", "123"}, Move::hammer(0, 0), true, 40, {"..2", "..0", "013"}},
        {"hammer, empty cell", Mode::Level, 5, {"0..", "340", "123"}, Move::hammer(2, 2), false, 0, {"0..", "340", "123"}},
        {"recolour, one colour", Mode::Level, 1, {"123", "412"}, Move::recolour(0, 0), true, 0, {"003", "002"}},
        {"paint", Mode::Level, 5, {"123", "412"}, Move::paint(0, 0, 1), true, 0, {"123", "112"}},
        {"paint, no such colour", Mode::Level, 5, {"123", "412"}, Move::paint(0, 0, 5), false, 0, {"123", "412"}},
        {"no items in the classic mode", Mode::Classic, 5, {"123", "412"}, Move::hammer(0, 0), false, 0, {"123", "412"}},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = static_cast<int>(c.start.size()), cols = static_cast<int>(c.start[0].size());
        Session session = fromPicture(small(c.mode, rows, cols, c.colours), c.start);
        const play::Outcome out = session.play(c.move);
        EXPECT_EQ(out.accepted, c.accepted);
        EXPECT_EQ(out.points, c.points);
        EXPECT_EQ(session.board().picture(), c.board);
    }
}

TEST(Session, TheBlockRecolourDrawsFromTheSessionsOwnStreamSoAReplayRepeatsIt) {
    std::vector<int> colours;
    for (std::uint32_t deal = 1; deal <= 40; ++deal) {
        play::Setup setup = play::Setup::forMode(Mode::Level, deal);
        Session first(setup), second(setup);
        const play::Outcome a = first.useItem(play::Item::BlockRecolour, {5, 5});
        const play::Outcome b = second.useItem(play::Item::BlockRecolour, {5, 5});
        ASSERT_TRUE(a.accepted);
        ASSERT_EQ(a.painted.size(), 9u);
        EXPECT_EQ(a.painted, b.painted);
        colours.push_back(a.painted[0].kind);
        const Session replayed = Session::replay(setup, {Move::recolour(5, 5)});
        EXPECT_EQ(replayed.board(), first.board());
    }
    // Every colour comes up over forty deals.
    for (int colour = 0; colour < 5; ++colour) EXPECT_NE(std::count(colours.begin(), colours.end(), colour), 0) << colour;
}

TEST(PlayItems, AUseIsPaidByAHeldItemOrByCoinsNeverBoth) {
    struct Case {
        play::Item item;
        int stock, coins;
        bool paid;
        int stockAfter, coinsAfter;
    };
    const Case cases[] = {
        {play::Item::Hammer, 1, 500, true, 0, 500},
        {play::Item::Hammer, 0, 500, true, 0, 480},
        {play::Item::BlockRecolour, 0, 50, true, 0, 0},
        {play::Item::ColourPicker, 0, 99, false, 0, 99},
        {play::Item::ColourPicker, 2, 0, true, 1, 0},
        {play::Item::Hammer, -3, 10, false, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.item) * 1000 + c.stock * 100 + c.coins);
        const play::ItemPayment p = play::payForItem(c.item, c.stock, c.coins);
        EXPECT_EQ(p.paid, c.paid);
        EXPECT_EQ(p.stockAfter, c.stockAfter);
        EXPECT_EQ(p.coinsAfter, c.coinsAfter);
    }
}

TEST(Session, MovesReadFromTextAsTheSolverAndTheScriptWriteThem) {
    struct Case {
        const char* text;
        std::optional<std::vector<Move>> moves;
    };
    const Case cases[] = {
        {"3,4 undo redo 0,11", std::vector<Move>{Move::tap(3, 4), Move::undo(), Move::redo(), Move::tap(0, 11)}},
        {"[3, 4], [5, 6]", std::vector<Move>{Move::tap(3, 4), Move::tap(5, 6)}},
        {"  \n", std::vector<Move>{}},
        {"3,x", std::nullopt},
        {"3", std::nullopt},
        {"3 undo 4", std::nullopt},
        {"-1,2", std::nullopt},
        {"hammer 2,3 recolour 0,0 paint 4,5 1", std::vector<Move>{Move::hammer(2, 3), Move::recolour(0, 0), Move::paint(4, 5, 1)}},
        {"paint 4,5", std::nullopt},
        {"hammer", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(play::parseMoves(c.text, &error), c.moves);
        EXPECT_EQ(error.empty(), c.moves.has_value());
    }
    const std::vector<Move> moves{Move::tap(3, 4), Move::undo(), Move::tap(10, 0), Move::paint(1, 2, 3), Move::hammer(0, 0)};
    EXPECT_EQ(play::parseMoves(play::formatMoves(moves)), moves);
}

}  // namespace

namespace {

// The session's taps of whole moves are what the score service replays: known for a game played
// from its deal, undo and redo included, and then a replay of them gives the same board and
// score; not known when the session cannot vouch for them.
TEST(Session, TheTapsOfAGameFromItsDealReplayToItsScoreAndAreNoneWhenNotKnown) {
    const play::Setup classic = play::Setup::forMode(Mode::Classic, 123456789);
    const auto hintTap = [](Session& s) {
        const rules::Group g = s.hint();
        s.tap({s.board().rowOf(g.cells[0]), s.board().colOf(g.cells[0])});
    };
    struct Case {
        const char* name;
        std::function<Session()> play;
        int taps;  // -1: none known
    };
    const Case cases[] = {
        {"three taps", [&] { Session s(classic); for (int i = 0; i < 3; ++i) hintTap(s); return s; }, 3},
        {"three taps, one undone", [&] { Session s(classic); for (int i = 0; i < 3; ++i) hintTap(s); s.undo(); return s; }, 2},
        {"undone and done again", [&] { Session s(classic); for (int i = 0; i < 3; ++i) hintTap(s); s.undo(); s.play(Move::redo()); return s; }, 3},
        {"played to its end", [&] { Session s(classic); while (!s.gameOver()) hintTap(s); return s; }, 0},
        {"a board restored mid-game", [&] { Session s(classic, Session(classic).board(), 0, 168); hintTap(s); return s; }, -1},
        {"a burst before the board settled", [&] { Session s(classic); const rules::Group g = s.hint(); s.burst({s.board().rowOf(g.cells[0]), s.board().colOf(g.cells[0])}); hintTap(s); return s; }, -1},
        {"a history forgotten", [&] { Session s(classic); hintTap(s); s.clearHistory(); hintTap(s); return s; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Session played = c.play();
        const auto taps = played.wholeMoveTaps();
        ASSERT_EQ(taps.has_value(), c.taps >= 0);
        if (!taps) continue;
        if (c.taps > 0) {
            EXPECT_EQ(static_cast<int>(taps->size()), c.taps);
        }
        std::vector<Move> moves;
        for (const Cell& cell : *taps) moves.push_back(Move::tap(cell.row, cell.col));
        std::string error;
        const Session replayed = Session::replay(classic, moves, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(replayed.board(), played.board());
        EXPECT_EQ(replayed.score(), played.score());
        EXPECT_EQ(replayed.gameOver(), played.gameOver());
    }
}

}  // namespace
