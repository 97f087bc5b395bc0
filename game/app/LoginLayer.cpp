// The main menu.
#include "game/app/LoginLayer.h"

#include <utility>

#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/app/DealOpening.h"
#include "game/base/DialogSupport.h"
#include "game/base/GameEnv.h"
#include "game/base/ModeScenes.h"
#include "game/base/ScreenLayout.h"
#include "game/base/VisibleRect.h"
#include "game/dialogs/GameDailyBonusLayer.h"
#include "game/dialogs/GameHelpLayer.h"
#include "game/dialogs/GameScoresLayer.h"
#include "game/dialogs/GameProgressTipsLayer.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/DailyRecord.h"
#include "game/state/GameManage.h"
#include "game/state/ScoreClient.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

gf::Scene* LoginLayer::createScene() {
    gf::Scene* scene = gf::Scene::create();
    if (LoginLayer* layer = create()) scene->addChild(layer);
    return scene;
}

LoginLayer::~LoginLayer() { GameManage::unRegisterCoinListener(this); }

bool LoginLayer::init() {
    if (!gf::ColorLayer::init()) return false;

    GameManage::registerCoinListener(this);

    if (gf::Audio* audio = gameAudio()) audio->stopMusic();
    GameManage::playMusic("plinkett_bg.mp3", true);

    layoutRoot = gf::ui::LayoutReader::widgetFromFile("login.ExportJson");
    if (layoutRoot) addChild(layoutRoot, 3);

    if (Widget* middle = DialogSupport::find(layoutRoot, "middle")) {

        DialogSupport::attach(middle, "btndaily", [this](Widget* s, TouchEventType t) { onBtnDaily(s, t); });
        DialogSupport::attach(middle, "btnclassic", [this](Widget* s, TouchEventType t) { enterBtnXiuxianGame(s, t); });
        DialogSupport::attach(middle, "btncasual", [this](Widget* s, TouchEventType t) { enterBtnJingDianGame(s, t); });
        DialogSupport::attach(middle, "btnsurvival", [this](Widget* s, TouchEventType t) { enterBtnJiejiGame(s, t); });
    }

    coinLabel = DialogSupport::find(layoutRoot, "curcoincount");
    if (coinLabel) DialogSupport::setNumber(coinLabel, GameManage::playerData.jinBi);

    background_ = DialogSupport::addBackground(this);
    layOut();

    if (Widget* sound = DialogSupport::attach(layoutRoot, "btnsound", [this](Widget* s, TouchEventType t) { onBtnSound(s, t); }))
        DialogSupport::setButtonImage(sound, GameManage::SoundOn ? "ks_button_sound1.png" : "ks_button_sound2.png");
    if (Widget* music = DialogSupport::attach(layoutRoot, "btnmusic", [this](Widget* s, TouchEventType t) { onBtnMusic(s, t); }))
        DialogSupport::setButtonImage(music, GameManage::MusicOn ? "ks_button_yinyue1.png" : "ks_button_yinyue2.png");

    DialogSupport::attach(layoutRoot, "btnfbleader", [this](Widget* s, TouchEventType t) { onBtnFBLeaderBoard(s, t); });
    DialogSupport::attach(layoutRoot, "btnleaderboard", [this](Widget* s, TouchEventType t) { onBtnLeaderBoard(s, t); });
    DialogSupport::attach(layoutRoot, "btnhelp", [this](Widget*, TouchEventType t) {
        if (t != TouchEventType::Ended) return;
        GameManage::playClickSound();
        GameHelpLayer::open(this, GameHelpLayer::kRules);
    });

    menuFocus.attach(this);
    menuFocus.setButtons(layoutRoot, {"btndaily", "btnclassic", "btncasual", "btnsurvival", "btnleaderboard", "btnhelp",
                                      "btnfbleader", "btnsound", "btnmusic"});
    auto keys = gf::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onMenuKey(code); };
    addKeyListener(keys);

    GlobalPlatform::playAd(true);
    // Games finished offline go to the leaderboard now, if the service answers.
    ScoreClient::flush();

    // A deal a link named opens once the menu is up (and the daily bonus waits for another time).
    if (GameManage::linkedDeal) {
        const std::string deal = *std::exchange(GameManage::linkedDeal, std::nullopt);
        runAction(gf::Sequence::create({gf::DelayTime::create(0.3), gf::CallFunc::create([this, deal] {
                                            DealOpening::openLinked(this, deal);
                                        })}));
        return true;
    }

    if (GameManage::checkAwardTime()) {
        // Runs on this layer, so it never fires once the menu is gone.
        runAction(gf::Sequence::create({gf::DelayTime::create(0.5), gf::CallFunc::create([this] {
                                            if (GameDailyBonusLayer* bonus = GameDailyBonusLayer::create())
                                                addChild(bonus, 100);
                                        })}));
    }
    return true;
}

void LoginLayer::layOut() {
    screen::cover(background_);
    Widget* middle = DialogSupport::find(layoutRoot, "middle");
    if (!middle) return;
    const gf::Size c = screen::canvas();
    // The top bar at the top edge; the mode buttons and the small ones beneath them in the
    // middle of the room below it, the title above them (portrait) or beside them (landscape).
    constexpr float kTopBar = 120.0f;
    // The stack of the layout, from the small buttons' bottom to the title's top, and the
    // buttons alone (the landscape column). The DAILY button stands above the mode buttons
    // (portrait) or under the title (landscape).
    constexpr float kStackBottom = 112.0f, kStackTop = 945.0f, kButtonsTop = 652.0f;
    Widget* daily = DialogSupport::find(middle, "btndaily");
    Widget* title = DialogSupport::find(middle, "menutitle");
    if (!screen::landscape()) {
        middle->setPosition(c.width * 0.5f, (c.height - kTopBar) * 0.5f - (kStackBottom + kStackTop) * 0.5f);
        if (title) {
            title->setScale(1.0f);
            title->setPosition(0, 880);
        }
        if (daily) daily->setPosition(0, 730);
    } else {
        middle->setPosition(c.width * 0.5f + 230, (c.height - kTopBar) * 0.5f - (kStackBottom + kButtonsTop) * 0.5f);
        if (title) {
            title->setScale(0.8f);
            title->setPosition(-500, 440);
        }
        if (daily) daily->setPosition(-500, 300);
    }
    // The two top corners follow the screen's width and stand at its top edge.
    if (Widget* left = DialogSupport::find(layoutRoot, "middle_top_left")) screen::placeAt(left, {0, c.height});
    if (Widget* right = DialogSupport::find(layoutRoot, "middle_top_right")) screen::placeAt(right, {c.width, c.height});
}

void LoginLayer::onMenuKey(int code) {
    gf::Ref<LoginLayer> keep(this);
    if (code == gf::KeyCode::F1) {
        GameHelpLayer::open(this, GameHelpLayer::kRules);
        return;
    }
    menuFocus.handleKey(code, true);
}

void LoginLayer::onCoinChange() {
    if (coinLabel) DialogSupport::setNumber(coinLabel, GameManage::playerData.jinBi);
}

void LoginLayer::openMode(int mode) {
    if (gf::Scene* scene = createModeScene(mode)) gf::Engine::get()->replaceScene(scene, 0.5f);
}

void LoginLayer::enterBtnXiuxianGame(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    openMode(kModeClassic);
    GameManage::playClickSound();
}

void LoginLayer::onBtnDaily(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    DealOpening::openClassic(this, DailyRecord::todaysDeal(), "TODAY'S DAILY DEAL");
}

void LoginLayer::enterBtnJingDianGame(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    if (GameManage::matrixProgressValid) {
        openProgressTips();
    } else {
        openMode(kModeCasual);
    }
    GameManage::playClickSound();
}

void LoginLayer::enterBtnJiejiGame(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    openMode(kModeSurvive);
    GameManage::playClickSound();
}

void LoginLayer::openProgressTips() {
    GameProgressTipsLayer* tips = GameProgressTipsLayer::create();
    if (!tips) return;
    tips->layoutPosition = VisibleRect::center() + gf::Vec2(0, 10);
    tips->InitMenu();
    tips->ConfigLayout();
    addChild(tips, 3000);
}

void LoginLayer::onBtnSound(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    // The click comes first, so it is heard when switching off and not when switching on.
    GameManage::playClickSound();
    bool on = GameManage::switchSound();
    DialogSupport::setButtonImage(sender, on ? "ks_button_sound1.png" : "ks_button_sound2.png");
}

void LoginLayer::onBtnMusic(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    GameManage::playClickSound();
    bool on = GameManage::switchMusic();
    DialogSupport::setButtonImage(sender, on ? "ks_button_yinyue1.png" : "ks_button_yinyue2.png");
}

void LoginLayer::onBtnFBLeaderBoard(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GlobalPlatform::jumpToCommentArea();
}

void LoginLayer::onBtnLeaderBoard(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    GameManage::reportScore();
    GlobalPlatform::showLeaderboards();
    // Without a phone's leaderboards, the game's own tables.
    if (!GlobalPlatform::hasLeaderboards()) GameScoresLayer::open(this, kModeClassic);
}
