// The play items of the level mode: arming and its price, the hammer, the block recolour and the
// stock badges.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "tests/game/modes/CasualFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::CasualFixture;

const char* const kButtons[4] = {"", "item1btn", "item2btn", "item3btn"};

void setCoins(int coins) { Profile::addCoins(coins - Profile::playerData.coins); }

std::vector<std::string> fullBoard(char colour) { return std::vector<std::string>(10, std::string(10, colour)); }

void lay(LevelModeLayer* layer, const std::vector<std::string>& rows) {
    // setBoard takes a list; build the board through it one picture at a time.
    std::vector<std::int32_t> kinds(100, -1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int row = static_cast<int>(rows.size()) - 1 - i;
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(i)].size()) && c < 10; ++c) {
            const char ch = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
            if (ch >= '0' && ch <= '9') kinds[static_cast<std::size_t>(row * 10 + c)] = ch - '0';
        }
    }
    layer->pendingArray.clear();
    layer->tipsArray.clear();
    layer->layBoard(kinds.data(), 100);
}

// The colour the next block recolour will draw: the session's own stream, read from a copy.
int nextRecolour(const LevelModeLayer* layer) {
    play::Session copy = layer->session();
    return copy.drawRecolour();
}

class PlayItems : public testing::Test {
protected:
    void SetUp() override {
        if (!CasualFixture::contentBuilt()) GTEST_SKIP() << "the level mode's layout is not in the build tree";
        f = std::make_unique<CasualFixture>();
        layer = f->startCasual();
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->layoutRoot, nullptr);
    }
    void pressItem(int k) { CasualFixture::press(CasualFixture::widget(layer, kButtons[k])); }

    std::unique_ptr<CasualFixture> f;
    LevelModeLayer* layer = nullptr;
};

TEST_F(PlayItems, TheButtonArmsOnlyWithAHeldItemOrEnoughCoinsAndNothingIsPaidThen) {
    const struct {
        int item, stock, coins, mode;
    } cases[] = {{1, 0, 19, 0}, {1, 0, 20, 1}, {2, 0, 49, 0}, {2, 0, 50, 3}, {3, 0, 99, 0}, {3, 0, 100, 2},
                 {1, 1, 0, 1},  {3, 2, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " with " << c.stock << " held and " << c.coins << " coins");
        layer->itemMode = 0;
        setCoins(c.coins);
        Profile::setItemCount(c.item, c.stock);
        f->h.audio.clear();
        pressItem(c.item);
        EXPECT_EQ(layer->itemMode, c.mode);
        EXPECT_EQ(f->h.audio.countEffect("plinkett_click2.mp3"), 1);
        EXPECT_EQ(Profile::playerData.coins, c.coins);
        EXPECT_EQ(Profile::getItemCount(c.item), c.stock);
        gf::ui::Widget* button = CasualFixture::widget(layer, kButtons[c.item]);
        EXPECT_EQ(button->getNumberOfRunningActions() > 0, c.mode != 0);  // the pulse of an armed item
        if (c.mode) {
            CasualFixture::press(button);  // and put down again
            EXPECT_EQ(layer->itemMode, 0);
        }
    }
}

TEST_F(PlayItems, PressingTwiceDisarmsAndAnotherItemReplacesTheArmedOne) {
    pressItem(1);
    ASSERT_EQ(layer->itemMode, 1);
    f->h.seconds(0.5);
    ASSERT_NE(layer->item(1).hint, nullptr);
    EXPECT_EQ(layer->item(1).hint->getOpacity(), 255);
    EXPECT_GT(layer->item(1).button->getScale(), 1.0f);

    pressItem(2);  // the hammer is put down, the block recolour armed
    EXPECT_EQ(layer->itemMode, 3);
    EXPECT_EQ(layer->item(1).button->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(layer->item(1).button->getScale(), 1.0f);
    EXPECT_GT(layer->item(2).button->getNumberOfRunningActions(), 0);
    f->h.seconds(0.35);
    EXPECT_EQ(layer->item(1).hint->getOpacity(), 0);
    EXPECT_EQ(layer->item(2).hint->getOpacity(), 255);

    pressItem(2);
    EXPECT_EQ(layer->itemMode, 0);
    EXPECT_EQ(layer->item(2).button->getNumberOfRunningActions(), 0);
    f->h.seconds(0.35);
    EXPECT_EQ(layer->item(2).hint->getOpacity(), 0);
}

TEST_F(PlayItems, ATapBesideTheTilesLeavesTheItemArmed) {
    pressItem(1);
    f->h.tap({5, 5});
    f->h.frames(2);
    EXPECT_EQ(layer->itemMode, 1);
    EXPECT_EQ(Profile::getItemCount(1), 1);
}

TEST_F(PlayItems, TheHammerBurstsTheBlockForTenPointsATileAndIsPaidWhenItLands) {
    const struct {
        const char* name;
        std::vector<std::string> board;
        int row, col;
        int score;
    } cases[] = {
        {"bottom-left of a full board", fullBoard('2'), 0, 0, 40},
        {"middle of a full board", fullBoard('2'), 5, 5, 90},
        {"corner with two neighbours", {"1", "00"}, 0, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lay(layer, c.board);
        const int before = BoardFixture::tileCount(layer);
        const int score = layer->displayScore;
        setCoins(20);
        Profile::setItemCount(1, 0);  // paid by coins
        pressItem(1);
        f->h.audio.clear();
        f->tapCell(layer, c.row, c.col);
        f->h.frames(2);
        // The payment and the board wait for the blow.
        EXPECT_EQ(layer->itemMode, 1);
        EXPECT_EQ(Profile::playerData.coins, 20);
        EXPECT_EQ(BoardFixture::tileCount(layer), before);
        ASSERT_TRUE(f->h.until([this] { return !layer->hammerInFlight; }, 3));
        f->h.frames(1);  // the block bursts at once
        EXPECT_EQ(Profile::playerData.coins, 0);
        EXPECT_EQ(layer->itemMode, 0);
        EXPECT_FLOAT_EQ(layer->item(1).button->getScale(), 1.0f);
        ASSERT_EQ(layer->flyScores.size(), 1u);  // only the struck tile carries points
        EXPECT_EQ(layer->flyScores[0].score, c.score);
        ASSERT_TRUE(f->h.until([this] { return layer->flyScores.empty(); }, 5));
        EXPECT_EQ(layer->displayScore, score + c.score);
        EXPECT_EQ(BoardFixture::tileCount(layer), before - c.score / 10);
        EXPECT_EQ(f->h.audio.countEffect("plinkett2_ComboEnd1_en.mp3"), 0);
        if (layer->gameState != 0) break;  // the corner case leaves no move: the level ends
    }
}

// A use is paid by a held item or by coins, never both, and the stock never goes below zero.
TEST_F(PlayItems, OneBlowAtATimeEachPaidOnceAndTheStockBadgeHidesFromZeroOn) {
    lay(layer, fullBoard('3'));
    gf::ui::Widget* badge = CasualFixture::widget(layer, "item1nowcount");
    gf::ui::Widget* count = CasualFixture::widget(layer, "item1curcount");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());  // the first-run grant: one of each
    EXPECT_EQ(dynamic_cast<gf::ui::TextAtlas*>(count)->getString(), "1");

    pressItem(1);
    f->tapCell(layer, 9, 9);
    f->tapCell(layer, 9, 8);  // a second tap while the hammer is in the air is ignored
    f->h.frames(3);
    EXPECT_EQ(Profile::getItemCount(1), 1) << "paid when the blow lands";
    ASSERT_TRUE(f->h.until([this] { return layer->itemMode == 0; }, 3));
    EXPECT_EQ(Profile::getItemCount(1), 0) << "the held hammer pays";
    EXPECT_EQ(Profile::playerData.coins, 500) << "and no coins with it";
    EXPECT_FALSE(badge->isVisible());

    f->h.seconds(0.5);
    pressItem(1);
    f->tapCell(layer, 0, 0);
    ASSERT_TRUE(f->h.until([this] { return layer->itemMode == 0; }, 3));
    EXPECT_EQ(Profile::getItemCount(1), 0) << "none held: the coins pay, the stock stays at zero";
    EXPECT_EQ(Profile::playerData.coins, 480);
    EXPECT_FALSE(badge->isVisible());
    Profile::setItemCount(1, 4);
    layer->updateItemCount();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(dynamic_cast<gf::ui::TextAtlas*>(count)->getString(), "4");
}

TEST_F(PlayItems, TheBlockRecolourPaintsTheBlockOneColourAsEachAnimationEnds) {
    const struct {
        const char* name;
        int offset;  // of the board's colour from the one drawn
    } cases[] = {{"another colour", 1}, {"the block's own colour still costs", 0}};
    for (const auto& given : cases) {
        SCOPED_TRACE(given.name);
        lay(layer, fullBoard('0'));
        const int colour = nextRecolour(layer);
        const struct {
            char board;
            int colour;
        } c{static_cast<char>('0' + (colour + given.offset) % 5), colour};
        lay(layer, fullBoard(c.board));
        ASSERT_EQ(nextRecolour(layer), colour) << "a board laid again starts the stream again";
        std::vector<TileSprite*> before(layer->matrix);
        setCoins(50);
        Profile::setItemCount(2, 0);  // paid by coins
        pressItem(2);
        Profile::SoundOn = false;  // the recolour sound is heard all the same
        f->h.audio.clear();
        f->tapCell(layer, 0, 9);  // bottom-right: the tile, left, above, above-left
        f->h.frames(1);
        Profile::SoundOn = true;
        EXPECT_EQ(layer->recolourIndex, c.colour);
        EXPECT_EQ(Profile::playerData.coins, 0);  // paid at the tap
        EXPECT_EQ(layer->itemMode, 0);
        EXPECT_EQ(f->h.audio.countEffect("item2.mp3"), 1);
        EXPECT_EQ(f->h.audio.countEffect("plinkett_click2.mp3"), 0);
        EXPECT_EQ(layer->matrix, before);  // nothing repainted before the animations end

        f->h.seconds(0.6);
        std::vector<std::string> expected = fullBoard(c.board);
        for (auto [r, col] : {std::pair{0, 9}, {0, 8}, {1, 9}, {1, 8}})
            expected[static_cast<std::size_t>(9 - r)][static_cast<std::size_t>(col)] = static_cast<char>('0' + c.colour);
        EXPECT_EQ(BoardFixture::picture(layer), expected);
        // The repainted tiles are new ones from the pool (at the pool's scale).
        for (int i = 0; i < 100; ++i) {
            const bool inBlock = (i == 9 || i == 8 || i == 19 || i == 18);
            EXPECT_FLOAT_EQ(layer->matrix[static_cast<std::size_t>(i)]->getScale(), inBlock ? 0.88f : 0.89f) << i;
        }
        EXPECT_EQ(layer->displayScore, 0);  // no score, no fall
    }
}

TEST_F(PlayItems, ALevelStartPutsDownAnItemLeftArmed) {
    pressItem(2);
    ASSERT_EQ(layer->itemMode, 3);
    layer->restart();
    ASSERT_TRUE(f->h.until([this] { return layer->gameState == 0; }, 5));
    EXPECT_EQ(layer->itemMode, 0);
    EXPECT_EQ(layer->item(2).button->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(layer->item(2).button->getScale(), 1.0f);
    EXPECT_EQ(layer->item(2).hint->getOpacity(), 0);
}

}  // namespace
