// A fixture for the classic and survival modes on the real content: the game launched on the
// headless harness with the built layouts, sheets and armatures, the real mode layers, the real
// menu and result dialog, and helpers to open a mode, lay a fixture board and press its buttons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/anim/Armature.h"
#include "game/dialogs/ResultDialog.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/modes/SurvivalModeLayer.h"
#include "tests/game/app/MenuFixture.h"
#include "tests/support/BoardFixture.h"

namespace gf::test {

using Picture = std::vector<std::string>;

class ModeTest : public MenuTest {
protected:
    static constexpr const char* kClick = "plinkett_click2.mp3";

    void SetUp() override {
        if (!haveContent({"playscene_classic.ExportJson", "login.ExportJson", "jiesuan.ExportJson"}))
            GTEST_SKIP() << "the layouts are not built yet";
        // The real layers of the two modes (the menu fixture puts stand-ins in their place).
        setModeLayerFactoryForTests(kModeClassic, nullptr);
        setModeLayerFactoryForTests(kModeSurvive, nullptr);
        setBonusCollectedToday(true);  // no daily bonus over the menu
        launchWithoutLoading();
        for (const char* file : {"zuma_huang.ExportJson", "zuma_zi.ExportJson", "zuma_lan.ExportJson",
                                 "zuma_lv.ExportJson", "zuma_hong.ExportJson", "zuma_shitou.ExportJson",
                                 "youxijiemdianan.ExportJson"})
            ArmatureDataManager::instance().addArmatureFileInfo(file);
    }

    // Runs a new scene of the mode at once and steps until its board has slid in.
    template <class L>
    L* open() {
        h.engine.replaceScene(L::createScene());
        h.frames(1);
        L* layer = find<L>();
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_TRUE(h.until([layer] { return layer->gameState != 1; }, 5)) << "the board slid in";
        }
        return layer;
    }
    ClassicModeLayer* openClassic() { return open<ClassicModeLayer>(); }
    SurvivalModeLayer* openSurvive() { return open<SurvivalModeLayer>(); }

    // Steps until the bursts are over, the board has settled and every number has landed.
    bool settleBoard(BoardLayer* layer, double maxSeconds = 5) {
        return h.until(
            [layer] {
                return !layer->needFill && !layer->boardBusy && layer->flyScores.empty() && layer->gameState == 0 &&
                       std::none_of(layer->matrix.begin(), layer->matrix.end(),
                                    [](TileSprite* t) { return t && t->getNumberOfRunningActions() > 0; });
            },
            maxSeconds);
    }
    // Taps a cell `taps` times; by default as often as the touch mode needs to burst its group.
    void tapCell(BoardLayer* layer, int row, int col, int taps = 0) {
        if (taps == 0) taps = Profile::getClickPattern() == 0 ? 2 : 1;
        for (int i = 0; i < taps; ++i) {
            h.tap(BoardFixture::cellPoint(layer, row, col));
            h.frames(1);
        }
    }
    void press(BoardLayer* layer, const char* button) { tapWidget(layer, button); }
    // A key pressed and released, and the frame that delivers it.
    void key(int code) {
        h.key(code);
        h.frames(1);
    }
    // `code` pressed with Ctrl held (and Shift too when asked).
    void ctrlKey(int code, bool shift = false) {
        h.engine.queueKeyPressed(KeyCode::Ctrl);
        if (shift) h.engine.queueKeyPressed(KeyCode::Shift);
        h.key(code);
        h.engine.queueKeyReleased(KeyCode::Ctrl);
        if (shift) h.engine.queueKeyReleased(KeyCode::Shift);
        h.frames(1);
    }
    std::string label(Node* root, const char* name) const {
        return DialogSupport::getText(ui::Widget::seekByName(root, name));
    }

    // A saved board in the profile and the store, as a previous visit would have left it.
    static void saveBoard(std::int32_t* region, std::initializer_list<std::string> pic) {
        std::fill(region, region + 168, -1);
        const int lines = static_cast<int>(pic.size());
        int i = 0;
        for (const std::string& line : pic) {
            const int row = lines - 1 - i++;
            for (int col = 0; col < static_cast<int>(line.size()) && col < 12; ++col)
                if (line[static_cast<std::size_t>(col)] >= '0' && line[static_cast<std::size_t>(col)] <= '9')
                    region[row * 12 + col] = line[static_cast<std::size_t>(col)] - '0';
        }
        Profile::saveData();
    }
    static bool regionEmpty(const std::int32_t* region) {
        return std::all_of(region, region + 168, [](std::int32_t v) { return v == -1; });
    }
    // The saved-board record as the store holds it.
    SavedBoards storedBoards() {
        SavedBoards m;
        auto bytes = h.store.getBytes("mtdata");
        EXPECT_TRUE(bytes.has_value());
        if (bytes && bytes->size() == sizeof m) std::memcpy(&m, bytes->data(), sizeof m);
        return m;
    }
    int heard(const std::string& file) const { return h.audio.countEffect(file); }
};

}  // namespace gf::test
