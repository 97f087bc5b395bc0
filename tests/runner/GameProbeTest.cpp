// The state line tells the game as it is: every field against the live object it reports, at
// rest and in the middle of a burst, while the points still fly and the shown score lags behind.
#include "runner/GameProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Services.h"
#include "game/base/GameEnv.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"
#include "game/state/GameRecords.h"
#include "tests/support/BoardFixture.h"

namespace gf::test {
namespace {

using desktop::TappedAudio;
using desktop::TappedPlatform;
using json = nlohmann::json;

json cells(const std::vector<TileSprite*>& tiles) {
    json out = json::array();
    for (const TileSprite* t : tiles) out.push_back({t->getRow(), t->getCol()});
    return out;
}

// The calls that reached the platform side ("name arg arg") as the line tells them.
json platformCalls(const std::vector<std::string>& calls) {
    json out = json::array();
    for (const std::string& call : calls) {
        std::istringstream words(call);
        std::string name, word;
        words >> name;
        json args = json::array();
        while (words >> word) {
            const json value = json::parse(word, nullptr, false);
            args.push_back(value.is_discarded() ? json(word) : value);
        }
        out.push_back({{"name", name}, {"args", args}});
    }
    return out;
}

// Each field of the line (as a JSON pointer) with what the game holds for it now.
std::vector<std::pair<std::string, json>> liveFields(Engine& engine, const ClassicModeLayer* b,
                                                     const RecordingAudio& heard, const RecordingBridge& called) {
    json board = json::array();
    for (int r = 0; r < b->rowCount; ++r) {
        json row = json::array();
        for (int c = 0; c < b->colCount; ++c) row.push_back(b->elementAt(r, c) ? b->elementAt(r, c)->getImgIndex() : -1);
        board.push_back(row);
    }
    const PlayerData& p = Profile::playerData;
    json music = nullptr;
    if (!heard.musicFile.empty())
        music = {{"file", heard.musicFile}, {"loop", heard.musicLoop}, {"paused", heard.musicPaused},
                 {"volume", heard.musicVolume}};
    std::vector<std::pair<std::string, json>> fields = {
        {"/frame", engine.getFrameCount()},
        {"/time", engine.getTime()},
        {"/scene", "classic"},
        {"/dialogs", json::array()},
        {"/focus", b->screenFocus.shownFocus() ? json(b->screenFocus.shownFocus()->getName()) : json(nullptr)},
        {"/mode/gameState", b->gameState},
        {"/mode/rows", b->rowCount},
        {"/mode/cols", b->colCount},
        {"/mode/board", board},
        {"/mode/displayScore", b->displayScore},
        {"/mode/committedScore", b->committedScore},
        {"/mode/gainedScore", b->gainedScore},
        {"/mode/bestScore", p.classicMaxScore},
        {"/mode/pending", cells(b->pendingArray)},
        {"/mode/tips", cells(b->tipsArray)},
        {"/mode/undoDepth", b->session().undoDepth()},
        {"/mode/redoDepth", b->session().redoDepth()},
        {"/mode/itemMode", b->itemMode},
        {"/mode/deal", b->deal().number()},
        {"/mode/cursor", b->cursorShown() ? json{b->cursorRow, b->cursorCol} : json(nullptr)},
        {"/result", nullptr},
        {"/onlineBoards", nullptr},  // no leaderboard dialog open
        {"/profile/curScore", p.curScore},
        {"/profile/curLevel", p.curLevel},
        {"/profile/casualMaxScore", p.casualMaxScore},
        {"/profile/classicMaxScore", p.classicMaxScore},
        {"/profile/classicCurScore", p.classicCurScore},
        {"/profile/surviveMaxScore", p.surviveMaxScore},
        {"/profile/surviveCurScore", p.surviveCurScore},
        {"/profile/jinBi", p.coins},
        {"/profile/yinBi", p.yinBi},
        {"/profile/maxLevel", p.maxLevel},
        {"/profile/itemCount1", p.itemCount1},
        {"/profile/itemCount2", p.itemCount2},
        {"/profile/itemCount3", p.itemCount3},
        {"/profile/initialized", p.initialized},
        {"/profile/clickPattern", p.clickPattern},
        {"/saved/casual", Profile::matrixProgressValid},
        {"/saved/classic", Profile::classicMatrixProgressValid},
        {"/saved/survive", Profile::surviveMatrixProgressValid},
        {"/switches/sound", Profile::SoundOn},
        {"/switches/music", Profile::MusicOn},
        {"/switches/reducedMotion", engine.reducedMotion()},
        {"/switches/theme", "night"},
        {"/switches/language", "en"},
        {"/effects", heard.effectFiles()},
        {"/music", music},
        {"/platform", platformCalls(called.calls)},
        {"/savingFails", engine.getSettingsStore() && engine.getSettingsStore()->savingFails()},
    };
    // The records of the games the test entered before it started (none in the classic mode).
    const LocalDate d = Clock::today();
    const int today = d.year * 10000 + d.month * 100 + d.day;
    auto entry = [today](int score, int deal, int level) {
        return json{{"score", score}, {"date", today}, {"deal", deal}, {"level", level}};
    };
    fields.insert(fields.end(), {
        {"/records/casual/best", json::array({entry(2222, 33, 9), entry(1111, 44, 5)})},
        {"/records/casual/played", 2},
        {"/records/casual/average", 1666.5},
        {"/records/casual/bestScore", 2222},
        {"/records/casual/longestRun", 8},
        {"/records/classic/best", json::array()},
        {"/records/classic/played", 0},
        {"/records/classic/average", 0.0},
        {"/records/classic/bestScore", 0},
        {"/records/classic/longestRun", 0},
        {"/records/survive/best", json::array({entry(3333, 55, 0)})},
        {"/records/survive/played", 1},
        {"/records/survive/average", 3333.0},
        {"/records/survive/bestScore", 3333},
        {"/records/survive/longestRun", 0},
    });
    return fields;
}

TEST(StateLine, EveryFieldIsTheLiveValueItNamesAtRestAndMidBurst) {
    BoardFixture f;
    // The game's sounds and platform calls pass the taps the program puts in their way.
    TappedAudio audio(&f.h.audio);
    TappedPlatform platform(&f.bridge);
    gEnvObj.audioEngine = &audio;
    GlobalPlatform::setBridge(&platform);
    struct TapsOut {  // before the taps go, however the test ends
        BoardFixture& f;
        ~TapsOut() {
            gEnvObj.audioEngine = &f.h.audio;
            GlobalPlatform::setBridge(&f.bridge);
        }
    } tapsOut{f};
    // Every number of the profile differs from every other, so that no field can stand in for
    // another unseen.
    PlayerData& p = Profile::playerData;
    p.curScore = 1101;
    p.curLevel = 3;
    p.casualMaxScore = 1303;
    p.classicMaxScore = 1404;
    p.surviveMaxScore = 1606;
    p.surviveCurScore = 1707;
    p.coins = 808;
    p.yinBi = 909;
    p.maxLevel = 4;
    p.itemCount1 = 5;
    p.itemCount2 = 6;
    p.itemCount3 = 7;
    Profile::MusicOn = false;
    GameRecords::record(0, 2222, 33, 9);  // games of the level mode and of survival played before
    GameRecords::record(0, 1111, 44, 5);
    GameRecords::record(2, 3333, 55, 0);
    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    Profile::playMusic("plinkett_bg.mp3", true);  // the menu's music, on at volume 0
    BoardFixture::setBoard(layer, {"0001", "1223", "3344"});
    layer->displayScore = layer->committedScore = 500;
    layer->gainedScore = 300;

    struct Moment {
        const char* name;
        bool tapTheZeros;  // the group of three in the top line
        std::function<bool()> reached;
    };
    const Moment moments[] = {
        {"at rest, the hint showing", false, [&] { return !layer->tipsArray.empty(); }},
        {"mid-burst, points in flight", true,
         [&] { return layer->displayScore > 500 && layer->displayScore < layer->committedScore; }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        if (m.tapTheZeros) f.tapCell(layer, 2, 0);
        ASSERT_TRUE(f.h.until(m.reached, 10));
        const json line = json::parse(desktop::stateLine(f.h.engine, &audio, &platform));
        const auto fields = liveFields(f.h.engine, layer, f.h.audio, f.bridge);
        f.h.audio.clear();
        f.bridge.calls.clear();
        for (const auto& [pointer, live] : fields) EXPECT_EQ(line.at(json::json_pointer(pointer)), live) << pointer;
        // And the line holds nothing the table leaves out.
        const json leaves = line.flatten();
        for (const auto& [leaf, value] : leaves.items()) {
            bool named = false;
            for (const auto& field : fields)
                named = named || leaf == field.first || leaf.rfind(field.first + "/", 0) == 0;
            EXPECT_TRUE(named) << leaf;
        }
    }
}

}  // namespace
}  // namespace gf::test
