// The dialogs players of such games expect: the help (from the menu, the pause panel, F1, and
// once on its own at the level mode's first start), the high-score tables where no phone service
// shows leaderboards, and playing a deal by its number.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/dialogs/PauseDialog.h"
#include "game/dialogs/ScoresDialog.h"
#include "game/modes/LevelModeLayer.h"
#include "rules/Deal.h"
#include "game/state/GameRecords.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

class ExpectedDialogsTest : public ModeTest {
protected:
    // Every text of a node's subtree, in tree order.
    static std::vector<std::string> texts(Node* root) {
        std::vector<std::string> out;
        std::function<void(Node*)> visit = [&](Node* n) {
            if (auto* t = dynamic_cast<ui::Text*>(n)) out.push_back(t->getString());
            for (Node* c : n->getChildren()) visit(c);
        };
        if (root) visit(root);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    std::vector<std::int32_t> kinds(const BoardLayer* layer) {
        std::vector<std::int32_t> cells;
        for (TileSprite* t : layer->matrix) cells.push_back(t ? t->getImgIndex() : -1);
        return cells;
    }
};

TEST_F(ExpectedDialogsTest, TheHelpOpensFromTheMenuTurnsItsPagesAndClosesWithEscape) {
    h.engine.replaceScene(MainMenuLayer::createScene());
    h.frames(1);
    tapWidget(h.scene(), "btnhelp");
    auto* help = find<HelpDialog>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(label(help, "helppage"), "THE RULES");
    EXPECT_EQ(label(help, "helpcount"), "1 / 6");
    EXPECT_GT(help->art->getChildren().size(), 10u) << "the page has its picture";
    // Every page has a title and its text; the arrows turn them, and wrap round.
    std::set<std::string> titles;
    for (int i = 0; i < HelpDialog::kPageCount; ++i) {
        titles.insert(label(help, "helppage"));
        EXPECT_FALSE(label(help, "helpline1").empty()) << label(help, "helppage");
        tapWidget(help, "btnnext");
    }
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(HelpDialog::kPageCount));
    EXPECT_EQ(label(help, "helppage"), "THE RULES");
    key(KeyCode::Left);
    EXPECT_EQ(label(help, "helppage"), "KEYS");
    key(KeyCode::EscapeKey);
    EXPECT_EQ(find<HelpDialog>(), nullptr);
    EXPECT_NE(menu(), nullptr);
}

TEST_F(ExpectedDialogsTest, TheLevelModeOpensItsHelpOnceAtItsFirstStartAndThePauseAndF1OpenIt) {
    auto* level = open<LevelModeLayer>();
    ASSERT_NE(level, nullptr);
    auto* help = find<HelpDialog>();
    ASSERT_NE(help, nullptr) << "the first start shows the level mode's help";
    EXPECT_EQ(label(help, "helppage"), "LEVEL MODE");
    EXPECT_EQ(h.store.getInt(HelpDialog::kSeenKey, 0), 1);
    tapWidget(help, "btnclose");
    EXPECT_EQ(find<HelpDialog>(), nullptr);

    level = open<LevelModeLayer>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(find<HelpDialog>(), nullptr) << "only once";
    ASSERT_TRUE(h.until([level] { return level->gameState == 0; }, 5));
    tapWidget(level, "btnpause");
    auto* pause = find<PauseDialog>();
    ASSERT_NE(pause, nullptr);
    tapWidget(pause, "btnhelp");
    ASSERT_NE(find<HelpDialog>(), nullptr);
    key(KeyCode::EscapeKey);  // the help closes; the pause stays
    EXPECT_EQ(find<HelpDialog>(), nullptr);
    EXPECT_NE(find<PauseDialog>(), nullptr);

    ClassicModeLayer* classic = openClassic();
    ASSERT_NE(classic, nullptr);
    key(KeyCode::F1);
    help = find<HelpDialog>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(label(help, "helppage"), "CLASSIC");
}

TEST_F(ExpectedDialogsTest, WithoutAPhoneServiceTheLeaderboardButtonsShowTheGamesOwnTables) {
    Clock::setFixedDate({2026, 12, 24});
    GameRecords::record(1, 4321, 123456789, 0);
    GameRecords::record(1, 1234, 42, 0);
    GameRecords::record(0, 9000, 7, 5);
    // A phone: its own leaderboards, no dialog.
    h.engine.replaceScene(MainMenuLayer::createScene());
    h.frames(1);
    tapWidget(h.scene(), "btnleaderboard");
    EXPECT_EQ(bridge.count("showLeaderboards"), 1);
    EXPECT_EQ(find<ScoresDialog>(), nullptr);

    // The desktop and the web: the game's tables, classic first.
    bridge.leaderboards = false;
    tapWidget(h.scene(), "btnleaderboard");
    auto* scores = find<ScoresDialog>();
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->mode, 1);
    std::vector<std::string> shown = texts(scores->body);
    for (const char* t : {"4321", "1234", "123456789", "42", "2026-12-24", "GAMES PLAYED  2", "AVERAGE  2778     BEST  4321"})
        EXPECT_TRUE(has(shown, t)) << t;
    EXPECT_FALSE(has(shown, "LEVEL")) << "the level column is the level mode's";

    tapWidget(scores, "tablevel");
    shown = texts(scores->body);
    for (const char* t : {"LEVEL", "9000", "5", "LONGEST RUN  4 LEVELS"}) EXPECT_TRUE(has(shown, t)) << t;
    // The keys move between the tabs and close the tables.
    key(KeyCode::Right);  // shows the focus
    key(KeyCode::Right);
    key(KeyCode::Right);
    key(KeyCode::Enter);
    EXPECT_EQ(scores->mode, 2);
    EXPECT_TRUE(has(texts(scores->body), "GAMES PLAYED  0"));
    key(KeyCode::EscapeKey);
    EXPECT_EQ(find<ScoresDialog>(), nullptr);
    Clock::clearFixedDate();
}

TEST_F(ExpectedDialogsTest, APlayedDealIsTheNextBoardAndTheCurrentOneCanBeCopied) {
    Profile::requestedDeal = 5555;
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    tapWidget(layer, "btn_deal");
    auto* dialog = find<DealDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(label(dialog, "dealcurrent"), "THIS BOARD: DEAL 1-5555");
    // Without a share sheet the link goes onto the clipboard; on the desktop it is the id.
    tapWidget(dialog, "btncopy");
    EXPECT_EQ(Clipboard::text(), "1-5555");

    // Typed on the keypad and the keys; Backspace takes a digit back and does not leave the mode.
    tapWidget(dialog, "key1");
    tapWidget(dialog, "key2");
    key(KeyCode::digit(3));
    key(KeyCode::digit(9));
    key(KeyCode::Backspace);
    EXPECT_EQ(dialog->entry, "123");
    EXPECT_EQ(label(dialog, "dealentry"), "123_");
    EXPECT_FALSE(h.engine.isInTransition());
    // A paste of something else leaves the entry; a number, a deal id or a link to one replaces
    // it; an id of an unknown generator or of another board does not.
    struct Paste {
        const char* text;
        const char* entry;
    };
    const Paste pastes[] = {
        {"not a number", "123"},
        {"1-42", "42"},
        {"https://example.org/play/?deal=1-77&quiet", "77"},
        {"https://example.org/play/#deal=88", "88"},
        {"2-5", "88"},
        {"1-5-10x10-4", "88"},
        {" 987654321\n", "987654321"},
    };
    for (const Paste& paste : pastes) {
        Clipboard::setText(paste.text);
        ctrlKey(KeyCode::letter('v'));
        EXPECT_EQ(dialog->entry, paste.entry) << paste.text;
    }
    key(KeyCode::digit(1));  // nine digits at most
    EXPECT_EQ(dialog->entry, "987654321");

    key(KeyCode::Enter);  // the focus starts on PLAY
    EXPECT_EQ(find<DealDialog>(), nullptr);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 5));
    EXPECT_EQ(layer->deal().number(), 987654321u);
    EXPECT_EQ(kinds(layer), rules::Deal::board(987654321, 0, 14, 12));

    // No number, no deal: the dialog stays.
    tapWidget(layer, "btn_deal");
    dialog = find<DealDialog>();
    ASSERT_NE(dialog, nullptr);
    key(KeyCode::digit(0));  // deal numbers start at 1
    tapWidget(dialog, "btnplay");
    EXPECT_NE(find<DealDialog>(), nullptr);
    EXPECT_EQ(layer->deal().number(), 987654321u);
    // Ctrl+C on the board copies its number.
    tapWidget(dialog, "btnclose");
    ctrlKey(KeyCode::letter('c'));
    EXPECT_EQ(Clipboard::text(), "987654321");
}

}  // namespace
}  // namespace gf::test
