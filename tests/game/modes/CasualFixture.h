// The board fixture with what the level mode needs on top: its layouts and armatures from the
// build's resource folders, stand-in sprite frames for its hints, banner and coins, and helpers
// to start the mode, press its buttons and run a level to its end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture.h"
#include "engine/ui/Widget.h"
#include "game/base/WorkingLayers.h"
#include "game/board/TileSprite.h"
#include "game/modes/LevelModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace gf::test {

class CasualFixture : public BoardFixture {
public:
    // The files of the level mode that the build lays out under res/.
    static bool contentBuilt() {
        return std::filesystem::exists(std::filesystem::path(GF_BINARY_DIR) / "res" / "gameui" / "playscene.ExportJson");
    }

    explicit CasualFixture(Size frame = {640, 1136}) : BoardFixture(frame) {
        // A player who has seen the level mode's help: it does not open over the board.
        h.store.setInt("helpseen", 1);
        // The board fixture's stand-ins first, then ours, then the build's layouts and armatures.
        writeStandIns();
        FileSystem::setSearchPaths({"res/board", "res/casual", "../res/gameui", "../res/effect3"});
        for (const char* file : {"mubiaodacheng.ExportJson", "egg_target_xiao.ExportJson", "daoju_chuizi.ExportJson",
                                 "33_2.ExportJson", "daoju_huojian_3_1.ExportJson"})
            ArmatureDataManager::instance().addArmatureFileInfo(file);
        if (Texture* sheet = TextureCache::instance().addImage("sheet.png")) {
            for (const char* name : {"daoju_shiyong_1.png", "daoju_shiyong_2.png", "daoju_shiyong_3.png", "bonus_gold.png",
                                     "da_level_wenzi.png", "da_taret_wenzi.png"}) {
                auto f = makeRef<SpriteFrame>(sheet, Rect(0, 0, 32, 32));
                SpriteFrameCache::instance().addSpriteFrame(f.get(), name);
            }
            for (const char* colour : elementNormal) {
                auto f = makeRef<SpriteFrame>(sheet, Rect(0, 0, 32, 32));
                SpriteFrameCache::instance().addSpriteFrame(f.get(), std::string(colour) + ".png");
            }
        }
    }

    // The smallest PNG files the texture cache accepts, for the pictures the mode loads by file.
    static void writeStandIns() {
        const std::filesystem::path dir = std::filesystem::path(FileSystem::resourceRoot()) / "res" / "casual";
        std::filesystem::create_directories(dir);
        const struct {
            const char* name;
            unsigned w, h;
        } files[] = {{"scoreOshuzi_46064.png", 460, 64}, {"layermask.png", 128, 128}, {"youxijiem_di.jpg", 640, 1136}};
        for (const auto& file : files) {
            std::string b("\x89PNG\r\n\x1a\n", 8);
            auto be32 = [&b](unsigned v) {
                for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
            };
            be32(13);
            b += "IHDR";
            be32(file.w);
            be32(file.h);
            b += std::string("\x08\x06\x00\x00\x00", 5);
            be32(0);
            // Test programs run side by side: each file appears whole, by renaming a private copy.
            std::filesystem::path temp = dir / (std::string(file.name) + "." + std::to_string(::getpid()));
            std::ofstream(temp, std::ios::binary) << b;
            std::filesystem::rename(temp, dir / file.name);
        }
    }

    // Runs a new level-mode scene and steps until its board has slid in (play begins).
    LevelModeLayer* startCasual() {
        h.engine.runWithScene(LevelModeLayer::createScene());
        LevelModeLayer* layer = gWorkingLayer.get();
        if (layer) h.until([layer] { return layer->gameState == 0; }, 5);
        return layer;
    }

    // Starts the mode at a level with a running score, as a profile would hold them.
    LevelModeLayer* startAt(int level, int score) {
        Profile::setCurLevel(level);
        Profile::setCurScore(score);
        Profile::resetMatrixData();
        Profile::saveData();
        Profile::matrixProgressValid = false;  // as the menu opens a new game
        return startCasual();
    }

    static ui::Widget* widget(LevelModeLayer* layer, const std::string& name) {
        return layer->layoutRoot ? ui::Widget::seekByName(layer->layoutRoot, name) : nullptr;
    }

    // A button's touch ending on it (the event the game's buttons act on).
    static void press(ui::Widget* button) {
        ASSERT_NE(button, nullptr);
        button->fireTouchEvent(ui::TouchEventType::Began);
        button->fireTouchEvent(ui::TouchEventType::Ended);
    }
};

// Skips a test that needs the level mode's layout when the build has not laid it out.
#define GF_REQUIRE_CASUAL_CONTENT()                                                                         \
    if (!::gf::test::CasualFixture::contentBuilt()) GTEST_SKIP() << "res/gameui/playscene.ExportJson is not " \
                                                                    "in the build tree; build the gf_content target"

}  // namespace gf::test
