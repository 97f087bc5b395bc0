// Selection, bursts in board order with their delay steps, scoring, combos and the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/LabelAtlas.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::TimedSound;

std::string pop(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "plinkett_pang%02d.mp3", i);
    return name;
}

std::vector<TimedSound> only(const std::vector<TimedSound>& heard, const std::string& prefix) {
    std::vector<TimedSound> out;
    for (const auto& s : heard)
        if (s.file.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

std::string labelText(gf::Node* n) {
    auto* l = dynamic_cast<gf::LabelAtlas*>(n);
    return l ? l->getString() : "";
}

// Steps frame by frame, noting the points of every flying number as it appears.
std::vector<int> followFlyingNumbers(BoardFixture& f, BoardLayer* layer, double seconds) {
    std::vector<int> scores;
    std::set<gf::Node*> before;  // the numbers of the previous frame (a label's memory may be reused later)
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        f.h.frames(1);
        std::set<gf::Node*> now;
        for (const auto& fly : layer->flyScores) {
            now.insert(fly.label);
            if (!before.count(fly.label)) scores.push_back(fly.score);
        }
        before = std::move(now);
    }
    return scores;
}

struct BurstCase {
    const char* name;
    std::initializer_list<std::string> board;
    int row, col;  // the tapped cell
    int tiles;
    const char* combo;        // the praise heard, or "" for none
    const char* comboMovement;
};

TEST(BoardBurst, EachTileScoresTenKMinusFiveAndBigBurstsArePraised) {
    const BurstCase cases[] = {
        {"pair", {"00.44"}, 0, 0, 2, "", ""},
        {"three", {"000.44"}, 0, 2, 3, "", ""},
        {"seventeen", {"..........44", "000001212121", "000000000000"}, 1, 0, 17, "plinkett2_ComboEnd4_en.mp3", "dianzan4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        ClassicModeLayer* layer = f.startClassic();
        BoardFixture::setBoard(layer, c.board);
        f.h.audio.clear();
        f.tapCell(layer, c.row, c.col);
        std::vector<int> flying = followFlyingNumbers(f, layer, 0.08 * c.tiles + 0.2);

        std::vector<int> expected;
        for (int k = 1; k <= c.tiles; ++k) expected.push_back(10 * k - 5);
        EXPECT_EQ(flying, expected);
        EXPECT_EQ(layer->committedScore, 5 * c.tiles * c.tiles);
        // The shown score and the best score follow the numbers as they arrive.
        EXPECT_EQ(Profile::playerData.classicMaxScore, layer->displayScore);
        ASSERT_TRUE(f.h.until([&] { return layer->flyScores.empty(); }, 5));
        EXPECT_EQ(layer->displayScore, 5 * c.tiles * c.tiles);
        EXPECT_EQ(Profile::playerData.classicMaxScore, 5 * c.tiles * c.tiles);

        std::vector<std::string> pops;
        for (const auto& file : f.h.audio.effectFiles())
            if (file.rfind("plinkett_pang", 0) == 0) pops.push_back(file);
        ASSERT_EQ(static_cast<int>(pops.size()), c.tiles);
        for (int i = 0; i < c.tiles; ++i) EXPECT_EQ(pops[static_cast<std::size_t>(i)], pop(i % 15 + 1));

        int praise = 0;
        for (int l = 1; l <= 4; ++l) praise += f.h.audio.countEffect("plinkett2_ComboEnd" + std::to_string(l) + "_en.mp3");
        EXPECT_EQ(praise, *c.combo ? 1 : 0);
        if (*c.combo) {
            EXPECT_EQ(f.h.audio.countEffect(c.combo), 1);
            gf::Armature* cheer = nullptr;
            for (gf::Node* n : layer->getChildren())
                if (auto* a = dynamic_cast<gf::Armature*>(n); a && a->getArmatureName() == "youxijiemdianan") cheer = a;
            ASSERT_NE(cheer, nullptr);
            gf::Ref<gf::Armature> keep(cheer);
            EXPECT_EQ(cheer->getAnimation()->getCurrentMovementID(), c.comboMovement);
            EXPECT_EQ(cheer->getLocalZOrder(), 1100);
            f.h.seconds(BoardFixture::kComboMovementFrames / 60.0 + 0.1);
            EXPECT_EQ(cheer->getParent(), nullptr) << "the praise goes when its movement completes";
        }
    }
}

TEST(BoardBurst, FlyingNumbersFadeOutOverTheirLastStretchAndVanishAsTheyLand) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"..........44", "000001212121", "000000000000"});
    f.tapCell(layer, 1, 0);
    int farAndWhole = 0, nearAndFaint = 0;
    for (int i = 0; i < 5 * 60 && (i < 10 || !layer->flyScores.empty()); ++i) {
        f.h.frames(1);
        for (const auto& fly : layer->flyScores) {
            const float dist = (layer->scoreTarget - fly.label->getPosition()).length();
            EXPECT_EQ(fly.plusSprite->getOpacity(), fly.label->getOpacity());
            if (dist > 130) {
                EXPECT_EQ(fly.label->getOpacity(), 255) << "at " << dist;
                ++farAndWhole;
            } else if (dist < 20) {
                EXPECT_LT(fly.label->getOpacity(), 40) << "at " << dist;
                ++nearAndFaint;
            }
        }
    }
    EXPECT_GT(farAndWhole, 0);
    EXPECT_GT(nearAndFaint, 0);
    EXPECT_TRUE(layer->flyScores.empty());
    EXPECT_EQ(layer->displayScore, 5 * 17 * 17) << "every point still arrives";
}

struct StepCase {
    int tiles;
    double lastAfterFirst;  // seconds from the first tile's burst to the last one's
    double comboAfterFirst;  // -1: no praise
};

TEST(BoardBurst, TheDelayStepFollowsTheSizeOfTheGroup) {
    const StepCase cases[] = {{4, 0.33, -1}, {6, 0.50, -1}, {7, 0.54, 0.63}, {9, 0.64, 0.72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tiles);
        BoardFixture f;
        ClassicModeLayer* layer = f.startClassic();
        std::string row(static_cast<std::size_t>(c.tiles), '0');
        BoardFixture::setBoard(layer, {row + ".44"});
        f.h.audio.clear();
        f.tapCell(layer, 0, 0);
        auto heard = f.record(1.5);
        auto pops = only(heard, "plinkett_pang");
        ASSERT_EQ(static_cast<int>(pops.size()), c.tiles);
        EXPECT_NEAR(pops.back().time - pops.front().time, c.lastAfterFirst, 1.0 / 60 + 1e-6);
        auto combo = only(heard, "plinkett2_ComboEnd1");
        if (c.comboAfterFirst < 0) {
            EXPECT_TRUE(combo.empty());
        } else {
            ASSERT_EQ(combo.size(), 1u);
            EXPECT_NEAR(combo[0].time - pops.front().time, c.comboAfterFirst, 1.0 / 60 + 1e-6);
        }
    }
}

TEST(BoardBurst, TheBurstRunsInBoardOrderNotInTheOrderTheSearchFoundTheTiles) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    // An L of five: tapping the top tile finds it first, yet row 1 bursts first, from the left.
    BoardFixture::setBoard(layer, {"0...", "0...", "000.", "1234"});
    TileSprite* middle = layer->elementAt(1, 1);
    TileSprite* above = layer->elementAt(2, 0);
    TileSprite* top = layer->elementAt(3, 0);
    const gf::Vec2 first = layer->positionOfElement(1, 0);
    f.tapCell(layer, 3, 0);
    f.h.frames(1);
    ASSERT_EQ(layer->flyScores.size(), 1u);
    EXPECT_EQ(layer->flyScores[0].score, 5);
    // It set off from the bottom-left tile of the group (one frame of flight, under a pitch away).
    EXPECT_LT((layer->flyScores[0].label->getPosition() - first).length(), 20.0f);
    // Each tile's points wait in its cell until it bursts.
    ASSERT_TRUE(middle && above && top);
    EXPECT_EQ(layer->burstPointsAt[12 + 1], 15);
    EXPECT_EQ(layer->burstPointsAt[2 * 12], 35);
    EXPECT_EQ(layer->burstPointsAt[3 * 12], 45);
}

TEST(BoardBurst, TwoTapModeSelectsWithAPreviewAndTheSecondTapBursts) {
    BoardFixture f;
    Profile::setClickPattern(0);
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"000.44"});
    f.h.audio.clear();
    f.tapCell(layer, 0, 1);
    f.h.frames(1);
    ASSERT_EQ(layer->pendingArray.size(), 3u);
    EXPECT_EQ(layer->tipScore, 45);
    ASSERT_TRUE(layer->tipCountLabel && layer->tipScoreLabel && layer->tipTextSprite);
    EXPECT_EQ(labelText(layer->tipCountLabel), "3");
    EXPECT_EQ(labelText(layer->tipScoreLabel), "45");
    EXPECT_TRUE(layer->tipCountLabel->isVisible() && layer->tipScoreLabel->isVisible() && layer->tipTextSprite->isVisible());
    EXPECT_LT(layer->tipCountLabel->getPositionX(), layer->tipTextSprite->getPositionX());
    EXPECT_GT(layer->tipScoreLabel->getPositionX(), layer->tipTextSprite->getPositionX());
    for (TileSprite* t : layer->pendingArray) EXPECT_EQ(t->getAnimation()->getCurrentMovementID(), "click");
    EXPECT_EQ(f.h.audio.countEffect("plinkett2_dianjidandan.mp3"), 1);
    EXPECT_FALSE(layer->needFill);
    f.h.seconds(1);
    EXPECT_EQ(BoardFixture::tileCount(layer), 5);  // nothing burst yet

    f.tapCell(layer, 0, 2);  // any tile of the group confirms
    std::vector<int> flying = followFlyingNumbers(f, layer, 0.5);
    EXPECT_EQ(flying, (std::vector<int>{5, 15, 25}));
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_FALSE(layer->tipScoreLabel->isVisible());
    ASSERT_TRUE(f.h.until([&] { return layer->flyScores.empty(); }, 5));
    EXPECT_EQ(layer->displayScore, 45);
    EXPECT_EQ(BoardFixture::picture(layer), (std::vector<std::string>{"44"}));
}

TEST(BoardBurst, ALoneTileDoesNothingAndDeselects) {
    BoardFixture f;
    Profile::setClickPattern(0);
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"0001.44"});
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    ASSERT_EQ(layer->pendingArray.size(), 3u);
    f.h.audio.clear();
    f.tapCell(layer, 0, 3);
    f.h.frames(1);
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_FALSE(layer->tipScoreLabel->isVisible());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(layer->elementAt(0, c)->getAnimation()->getCurrentMovementID(), "idle");
    EXPECT_TRUE(f.h.audio.effects.empty());
    EXPECT_FALSE(layer->needFill);

    // In the one-tap mode a lone tile does nothing either; a tap off the board deselects too.
    Profile::setClickPattern(1);
    f.tapCell(layer, 0, 3);
    f.h.seconds(0.5);
    EXPECT_EQ(BoardFixture::tileCount(layer), 6);
    EXPECT_TRUE(f.h.audio.effects.empty());
    Profile::setClickPattern(0);
    f.tapCell(layer, 0, 5);
    f.h.frames(1);
    EXPECT_EQ(layer->pendingArray.size(), 2u);
    f.h.tap({5, 5});
    f.h.frames(1);
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_EQ(BoardFixture::tileCount(layer), 6);
}

TEST(BoardBurst, DiagonalTilesAreNoGroup) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"10.44", "01"});
    f.tapCell(layer, 0, 0);
    f.h.seconds(0.5);
    EXPECT_EQ(BoardFixture::tileCount(layer), 6);
    EXPECT_EQ(layer->committedScore, 0);
}

TEST(BoardBurst, ASecondBurstTakesTheWaitingTilesOfTheFirstAlongInBoardOrder) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"000211..44"});
    f.h.audio.clear();
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    EXPECT_EQ(layer->committedScore, 5);  // the first tile bursts at once
    f.h.frames(5);                        // 0.1 s after the first tap
    f.tapCell(layer, 0, 4);
    f.h.frames(1);
    // The waiting tiles (0, 1) and (0, 2) are numbered again with the pair: 5 (burst at once), 15, 25, 35.
    EXPECT_EQ(layer->elementAt(0, 1), nullptr);
    ASSERT_TRUE(layer->elementAt(0, 2) && layer->elementAt(0, 4) && layer->elementAt(0, 5));
    EXPECT_EQ(layer->burstPointsAt[2], 15);
    EXPECT_EQ(layer->burstPointsAt[4], 25);
    EXPECT_EQ(layer->burstPointsAt[5], 35);
    EXPECT_EQ(layer->committedScore, 10);
    f.h.seconds(1);
    EXPECT_EQ(layer->committedScore, 5 + 80);
    std::vector<std::string> pops;
    for (const auto& file : f.h.audio.effectFiles())
        if (file.rfind("plinkett_pang", 0) == 0) pops.push_back(file);
    EXPECT_EQ(pops, (std::vector<std::string>{pop(1), pop(1), pop(2), pop(3), pop(4)}));
    ASSERT_TRUE(f.h.until([&] { return layer->flyScores.empty(); }, 5));
    EXPECT_EQ(layer->displayScore, 85);
    EXPECT_EQ(BoardFixture::picture(layer), (std::vector<std::string>{"244"}));
}

TEST(BoardBurst, ATouchOnAnExplodingTileIsIgnored) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"000000000.44"});
    f.tapCell(layer, 0, 0);
    f.h.frames(2);
    TileSprite* waiting = layer->elementAt(0, 8);
    ASSERT_TRUE(waiting && waiting->exploding);
    f.h.audio.clear();
    f.tapCell(layer, 0, 8);
    f.h.frames(1);
    EXPECT_EQ(f.h.audio.countEffect("plinkett2_dianjidandan.mp3"), 0);
    EXPECT_EQ(layer->burstPointsAt[8], 85);  // still the ninth of its own burst
    f.h.seconds(1.5);
    EXPECT_EQ(layer->committedScore, 405);
}

}  // namespace
