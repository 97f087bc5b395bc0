// The main menu.
#include "game/app/MainMenuLayer.h"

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
#include "game/dialogs/DailyBonusDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/dialogs/ScoresDialog.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/DailyRecord.h"
#include "game/state/Profile.h"
#include "game/state/ScoreClient.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

gf::Scene* MainMenuLayer::createScene() {
    gf::Scene* scene = gf::Scene::create();
    if (MainMenuLayer* layer = create()) scene->addChild(layer);
    return scene;
}

MainMenuLayer::~MainMenuLayer() { Profile::unRegisterCoinListener(this); }

bool MainMenuLayer::init() {
    if (!gf::ColorLayer::init()) return false;

    Profile::registerCoinListener(this);

    if (gf::Audio* audio = gameAudio()) audio->stopMusic();
    Profile::playMusic("plinkett_bg.mp3", true);

    layoutRoot = gf::ui::LayoutReader::widgetFromFile("login.ExportJson");
    if (layoutRoot) addChild(layoutRoot, 3);

    if (Widget* middle = DialogSupport::find(layoutRoot, "middle")) {

        DialogSupport::attach(middle, "btndaily", [this](Widget* s, TouchEventType t) { onBtnDaily(s, t); });
        DialogSupport::attach(middle, "btnclassic", [this](Widget* s, TouchEventType t) { openClassicMode(s, t); });
        DialogSupport::attach(middle, "btncasual", [this](Widget* s, TouchEventType t) { openLevelMode(s, t); });
        DialogSupport::attach(middle, "btnsurvival", [this](Widget* s, TouchEventType t) { enterBtnJiejiGame(s, t); });
    }

    coinLabel = DialogSupport::find(layoutRoot, "curcoincount");
    if (coinLabel) DialogSupport::setNumber(coinLabel, Profile::playerData.coins);

    background_ = DialogSupport::addBackground(this);
    // A line that tells a player with a keyboard that the keys play too (not on a phone).
    if (Widget* hint = DialogSupport::find(layoutRoot, "keyhint")) hint->setVisible(GlobalPlatform::hasKeyboard());
    layOut();

    if (Widget* sound = DialogSupport::attach(layoutRoot, "btnsound", [this](Widget* s, TouchEventType t) { onBtnSound(s, t); }))
        DialogSupport::setButtonImage(sound, Profile::SoundOn ? "ks_button_sound1.png" : "ks_button_sound2.png");
    if (Widget* music = DialogSupport::attach(layoutRoot, "btnmusic", [this](Widget* s, TouchEventType t) { onBtnMusic(s, t); }))
        DialogSupport::setButtonImage(music, Profile::MusicOn ? "ks_button_yinyue1.png" : "ks_button_yinyue2.png");

    DialogSupport::attach(layoutRoot, "btnfbleader", [this](Widget* s, TouchEventType t) { onBtnFBLeaderBoard(s, t); });
    DialogSupport::attach(layoutRoot, "btnleaderboard", [this](Widget* s, TouchEventType t) { onBtnLeaderBoard(s, t); });
    DialogSupport::attach(layoutRoot, "btnhelp", [this](Widget*, TouchEventType t) {
        if (t != TouchEventType::Ended) return;
        Profile::playClickSound();
        HelpDialog::open(this, HelpDialog::kRules);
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
    if (Profile::linkedDeal) {
        const std::string deal = *std::exchange(Profile::linkedDeal, std::nullopt);
        runAction(gf::Sequence::create({gf::DelayTime::create(0.3), gf::CallFunc::create([this, deal] {
                                            DealOpening::openLinked(this, deal);
                                        })}));
        return true;
    }

    if (Profile::checkAwardTime()) {
        // Runs on this layer, so it never fires once the menu is gone.
        runAction(gf::Sequence::create({gf::DelayTime::create(0.5), gf::CallFunc::create([this] {
                                            if (DailyBonusDialog* bonus = DailyBonusDialog::create())
                                                addChild(bonus, 100);
                                        })}));
    }
    return true;
}

void MainMenuLayer::layOut() {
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
    constexpr float kStackBottom = 60.0f, kStackTop = 945.0f, kButtonsTop = 652.0f;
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

void MainMenuLayer::onMenuKey(int code) {
    gf::Ref<MainMenuLayer> keep(this);
    if (code == gf::KeyCode::F1) {
        HelpDialog::open(this, HelpDialog::kRules);
        return;
    }
    menuFocus.handleKey(code, true);
}

void MainMenuLayer::onCoinChange() {
    if (coinLabel) DialogSupport::setNumber(coinLabel, Profile::playerData.coins);
}

void MainMenuLayer::openMode(int mode) {
    if (gf::Scene* scene = createModeScene(mode)) gf::Engine::get()->replaceScene(scene, 0.5f);
}

void MainMenuLayer::openClassicMode(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    openMode(kModeClassic);
    Profile::playClickSound();
}

void MainMenuLayer::onBtnDaily(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    DealOpening::openClassic(this, DailyRecord::todaysDeal(), "TODAY'S DAILY DEAL");
}

void MainMenuLayer::openLevelMode(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    if (Profile::matrixProgressValid) {
        openProgressTips();
    } else {
        openMode(kModeCasual);
    }
    Profile::playClickSound();
}

void MainMenuLayer::enterBtnJiejiGame(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    openMode(kModeSurvive);
    Profile::playClickSound();
}

void MainMenuLayer::openProgressTips() {
    ContinueLevelDialog* tips = ContinueLevelDialog::create();
    if (!tips) return;
    tips->layoutPosition = VisibleRect::center() + gf::Vec2(0, 10);
    tips->InitMenu();
    tips->ConfigLayout();
    addChild(tips, 3000);
}

void MainMenuLayer::onBtnSound(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    // The click comes first, so it is heard when switching off and not when switching on.
    Profile::playClickSound();
    bool on = Profile::switchSound();
    DialogSupport::setButtonImage(sender, on ? "ks_button_sound1.png" : "ks_button_sound2.png");
}

void MainMenuLayer::onBtnMusic(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    Profile::playClickSound();
    bool on = Profile::switchMusic();
    DialogSupport::setButtonImage(sender, on ? "ks_button_yinyue1.png" : "ks_button_yinyue2.png");
}

void MainMenuLayer::onBtnFBLeaderBoard(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GlobalPlatform::jumpToCommentArea();
}

void MainMenuLayer::onBtnLeaderBoard(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    Profile::reportScore();
    GlobalPlatform::showLeaderboards();
    // Without a phone's leaderboards, the game's own tables.
    if (!GlobalPlatform::hasLeaderboards()) ScoresDialog::open(this, kModeClassic);
}
