// The loading screen.
#include "game/app/LoadingLayer.h"

#include <algorithm>

#include "engine/anim/Armature.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/app/MainMenuLayer.h"
#include "game/base/DialogSupport.h"
#include "game/base/GameEnv.h"
#include "game/base/StringConverter.h"
#include "game/base/VisibleRect.h"
#include "game/board/TileSpritePool.h"
#include "game/platform/GlobalPlatform.h"

std::string SoundArray[27];
std::string PlistFileArray[2];

namespace {
constexpr int kMusicIndex = 16;

// Registered before anything else, so every later screen creates these by name.
const char* const kArmatureFiles[] = {
    "mubiaodacheng.ExportJson", "youxijiemdianan.ExportJson", "egg_target_xiao.ExportJson",
    "zuma_hong.ExportJson",     "zuma_huang.ExportJson",      "zuma_lan.ExportJson",
    "zuma_lv.ExportJson",       "zuma_zi.ExportJson",         "zuma_shitou.ExportJson",
    "daoju_chuizi.ExportJson",  "33_2.ExportJson",            "daoju_huojian_3_1.ExportJson",
    "jl_shikuai_1.ExportJson",  "loading_1.ExportJson",
};
}  // namespace

LoadingLayer::LoadingLayer() {
    static const char* const kSounds[kSoundCount] = {
        "plinkett_pang01.mp3", "plinkett_pang02.mp3", "plinkett_pang03.mp3",
        "plinkett_pang04.mp3", "plinkett_pang05.mp3", "plinkett_pang06.mp3",
        "plinkett_pang07.mp3", "plinkett_pang08.mp3", "plinkett_pang09.mp3",
        "plinkett_pang10.mp3", "plinkett_pang11.mp3", "plinkett_pang12.mp3",
        "plinkett_pang13.mp3", "plinkett_pang14.mp3", "plinkett_pang15.mp3",
        "plinkett_landing.mp3", "plinkett_bg.mp3", "plinkett_click2.mp3",
        "plinkett2_xingxingmianb_xialuo.mp3", "plinkett2_xingxingmianb_feizou.mp3", "plinkett_levelcompelete.mp3",
        "plinkett2_ComboEnd1_en.mp3", "plinkett2_ComboEnd2_en.mp3", "plinkett2_ComboEnd3_en.mp3",
        "plinkett2_ComboEnd4_en.mp3", "plinkett_menu.mp3", "shitouza.mp3",
    };
    for (int i = 0; i < kSoundCount; ++i) SoundArray[i] = kSounds[i];
    PlistFileArray[0] = "gameui0.plist";
    PlistFileArray[1] = "gameui1.plist";
}

bool LoadingLayer::init() {
    if (!gf::Layer::init()) return false;
    gf::Engine* engine = gf::Engine::get();
    gf::Size win = VisibleRect::winSize();
    gf::Vec2 origin = engine ? engine->getVisibleOrigin() : gf::Vec2();

    // The night background to every edge, and the loading picture (its title at the top) whole
    // over it, as large as the canvas allows.
    DialogSupport::addBackground(this);
    if (gf::Sprite* background = DialogSupport::createPicture("loading_di.jpg")) {
        background->setPosition(win.width / 2 + origin.x, win.height / 2 + origin.y);
        const gf::Size picture = background->getContentSize();
        if (picture.width > 0 && picture.height > 0)
            background->setScale(std::min(win.width / picture.width, win.height / picture.height));
        addChild(background, 0);
    }

    // The percentage of the sounds loaded.
    if (gf::ui::Widget* percent = gf::ui::LayoutReader::widgetFromFile("percent.json")) {
        percentLabel = DialogSupport::find(percent, "curpercent");
        percent->setPosition(win.width * 0.5f, win.height * 0.45f);
        addChild(percent, 100);
    }

    // Every animation file the game plays from, registered before anything is made from it.
    for (const char* file : kArmatureFiles) gf::ArmatureDataManager::instance().addArmatureFileInfo(file);

    // The spinning tiles.
    if (gf::Armature* spinner = gf::Armature::create("loading_1")) {
        spinner->getAnimation()->play("Animation1");
        spinner->setPosition(win.width * 0.5f, win.height * 0.5f);
        addChild(spinner, 1);
    }

    // The pool is set up here and filled a step a frame by update, which also loads the sounds
    // and the sprite sheets; the banner ad stays hidden.
    if (gEnv->elementPool) gEnv->elementPool->InitPool();
    scheduleUpdate();
    GlobalPlatform::playAd(false);
    return true;
}

void LoadingLayer::update(float) {
    // One sound a frame. An empty entry is skipped but still counted, so the counter always
    // advances.
    if (soundIndex < kSoundCount) {
        const std::string& file = SoundArray[soundIndex];
        gf::Audio* audio = gameAudio();
        if (!file.empty() && audio) {
            if (soundIndex == kMusicIndex) {
                audio->preloadMusic(file);
            } else {
                audio->preloadEffect(file);
            }
        }
        ++soundIndex;
        if (soundIndex == kSoundCount) bSoundFinish = true;
    }

    // The percentage shown is that of the sounds.
    if (percentLabel) {
        auto percent = static_cast<int>(static_cast<float>(soundIndex) / static_cast<float>(kSoundCount) * 100.0f);
        DialogSupport::setText(percentLabel, StringConverter::toString(std::min(percent, 100)));
    }

    // One sprite sheet a frame.
    if (sheetIndex < kSheetCount) {
        if (!PlistFileArray[sheetIndex].empty())
            gf::SpriteFrameCache::instance().addSpriteFramesWithFile(PlistFileArray[sheetIndex]);
        ++sheetIndex;
    }

    // One step of the pool a frame. A pool that was never made has nothing to fill.
    TileSpritePool* pool = gEnv->elementPool;
    if (pool && !pool->InitFinish()) pool->CreateElements();

    // Everything loaded and the pool full: on to the menu, once.
    if (bSoundFinish && !bChangeLayer && (!pool || pool->InitFinish())) {
        bChangeLayer = true;
        toMainMenuLayer();
    }
}

void LoadingLayer::toMainMenuLayer() {
    if (gf::Engine* engine = gf::Engine::get()) engine->replaceScene(MainMenuLayer::createScene());
}
