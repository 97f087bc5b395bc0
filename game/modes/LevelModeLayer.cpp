// The level mode's layer: levels and targets and the level end with its coin payout (the play
// items are in PlayItems.cpp).
#include "game/modes/LevelModeLayer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/actions/Action.h"
#include "engine/anim/Armature.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/LabelAtlas.h"
#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "engine/input/Touch.h"
#include "engine/store/SettingsStore.h"
#include "game/base/DialogSupport.h"
#include "game/base/GameEnv.h"
#include "game/base/ModeScenes.h"
#include "game/base/StringConverter.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/board/ClampedAdd.h"
#include "game/board/TileSpritePool.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/dialogs/ColourPickerDialog.h"
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/dialogs/PauseDialog.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"
#include "play/ModeRules.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {

constexpr const char* kClick = "plinkett_click2.mp3";

}  // namespace

// ---------------------------------------------------------------- creation

gf::Scene* LevelModeLayer::createScene() { return createSceneWith(create()); }

LevelModeLayer* LevelModeLayer::create() { return gf::createNode<LevelModeLayer>(); }

LevelModeLayer::LevelModeLayer() : BoardLayer(kCasualBoardParams) {}

LevelModeLayer::~LevelModeLayer() {
    // A newer level-mode layer may already have taken the pointer.
    if (gWorkingLayer.get() == this) gWorkingLayer = nullptr;
}

bool LevelModeLayer::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    restoreSaved = Profile::matrixProgressValid;
    gWorkingLayer = this;

    createElementLayer();
    bannerLayer = gf::Node::create();
    bannerLayer->setPosition(0, 0);
    bannerLayer->setScale(0.88f);
    addChild(bannerLayer, 10);
    Profile::registerCoinListener(this);

    // The geometry first: it gives flying numbers a default target that the layout then moves.
    initGeometry();
    loadLayout();

    background_ = DialogSupport::addBackground(this);

    currentLevel = Profile::playerData.curLevel;
    displayScore = Profile::playerData.curScore;
    committedScore = displayScore;
    targetScore = play::ModeRules::levelTarget(currentLevel);
    targetReached = false;
    settleStep = &BoardLayer::tickClassic;
    itemMode = itemmode::kNone;
    endSequence = nullptr;

    initInput();

    tipPoint = arrangement.tipCentre;
    initItemHints();
    initTipPreview(tipPoint);

    GlobalPlatform::prepareFullAd();

    addBackKey();

    restart();
    initBackGroundGrid();
    showHelpOnce();
    return true;
}

void LevelModeLayer::addBackKey() {
    auto keys = gf::KeyListener::create();
    // Backspace leads back to the menu, without saving (the phone's back key is Escape).
    keys->onKeyReleased = [](int code) {
        if (code != gf::KeyCode::Backspace) return;
        if (gf::Engine* engine = gf::Engine::get()) engine->replaceScene(createMenuScene(), 0.5f);
    };
    addKeyListener(keys);
}

void LevelModeLayer::showHelpOnce() {
    gf::SettingsStore* store = gameSettings();
    if (!store || store->getInt(HelpDialog::kSeenKey, 0) != 0) return;
    store->setInt(HelpDialog::kSeenKey, 1);
    HelpDialog::open(this, HelpDialog::kLevelMode);
}

void LevelModeLayer::loadLayout() {
    Widget* root = gf::ui::LayoutReader::widgetFromFile("playscene.ExportJson");
    if (root) {
        addChild(root, 1000);
        layoutRoot = root;
        placeWidgets();
        attachLayout(root);  // bonus, remaining, score, best and reward labels; the score's place
        targetScoreLabel = Widget::seekByName(root, "targetscore");
        levelLabel = Widget::seekByName(root, "curlevel");

        if (Widget* b = Widget::seekByName(root, "btnpause"))
            b->addTouchEventListener([this](Widget* s, TouchEventType t) { onBtnPause(s, t); });
        attachItemWidgets(root);

        screenFocus.setButtons(root, {"item1btn", "item2btn", "item3btn", "btnpause"});
        screenFocus.setActive(false);

        coinCountLabel = Widget::seekByName(root, "curjinbicount");
        DialogSupport::setNumber(coinCountLabel, Profile::playerData.coins);
        if (Widget* w = Widget::seekByName(root, "curjinbipos")) coinTarget = w->getWorldPosition();
        if (auto* w = dynamic_cast<Widget*>(targetScoreLabel)) targetLabelPos = w->getWorldPosition();
    }
    updateItemCount();
}

void LevelModeLayer::placeWidgets() {
    Widget* root = layoutRoot;
    if (!root) return;
    const screen::ModeArrangement& a = arrangement;
    Widget* middle = Widget::seekByName(root, "middle");
    if (middle) {
        middle->setScale(a.stripScale);
        screen::placeAt(middle, a.headerTop);
    }
    // The side panels stand at the strip's edges whatever its width; the item bar at its bottom.
    for (const char* name : {"middle_left", "middle_left_bottom"})
        if (Widget* w = Widget::seekByName(root, name)) w->setPositionX(-a.stripHalfWidth);
    if (Widget* w = Widget::seekByName(root, "middle_right")) w->setPositionX(a.stripHalfWidth);
    if (Widget* w = Widget::seekByName(root, "middle_bottom")) screen::placeAt(w, a.barBottom);
    if (Widget* w = Widget::seekByName(root, "middle_left_bottom"))
        w->setPositionY(middle ? middle->convertToNodeSpace(a.barBottom).y : 0);
}

void LevelModeLayer::layOut() {
    standBoard();
    screen::cover(background_);
    placeWidgets();
    aimAtScoreLabel();
    tipPoint = arrangement.tipCentre;
    placeTipPreview(tipPoint);
    for (int k = 1; k <= kPlayItemCount; ++k)
        if (gf::Node* hint = item(k).hint) hint->setPosition(convertToNodeSpace(tipPoint));
    if (Widget* w = Widget::seekByName(layoutRoot, "curjinbipos")) coinTarget = w->getWorldPosition();
    if (auto* w = dynamic_cast<Widget*>(targetScoreLabel)) targetLabelPos = w->getWorldPosition();
}

// ---------------------------------------------------------------- the level start

void LevelModeLayer::restart() {
    displayScore = Profile::playerData.curScore;
    endBonus = 2000;
    targetReached = false;
    targetScore = play::ModeRules::levelTarget(currentLevel);
    panelUpAction.stop();
    panelUpAction = {};
    DialogSupport::setNumber(targetScoreLabel, targetScore);
    DialogSupport::setNumber(levelLabel, currentLevel);
    // The mark of the last level's target pops away: this level's target is not reached yet.
    if (auto* mark = dynamic_cast<gf::Armature*>(targetMark)) {
        targetMark = nullptr;
        if (mark->getAnimation()->hasMovement("targetxiao")) {
            mark->getAnimation()->setMovementEventCallFunc(
                [this](gf::Armature* a, gf::MovementEventType type, const std::string& name) { animationEvent(a, type, name); });
            mark->getAnimation()->play("targetxiao");
        } else {
            mark->removeFromParent();
        }
    }
    BoardLayer::restart();  // tiles back to the pool, state 1, the entry sequence, the labels
}

void LevelModeLayer::readyElements() {
    const gf::Size win = VisibleRect::winSize();
    elementLayer->setPositionX(-win.width);
    std::fill(matrix.begin(), matrix.end(), nullptr);
    initMatrix();
    pendingArray.clear();
    idleTime = 0;
    bonusStarted = false;
    // An item left armed at the end of the last level is put down, its button and hint with it.
    if (int k = playItemOfMode(itemMode)) disarmItem(k);
    itemMode = itemmode::kNone;
    hammerInFlight = false;

    bannerLayer->stopAllActions();
    bannerLayer->removeAllChildren();
    bannerLayer->setPositionX(-win.width);
    fillBanner();
    bannerLayer->runAction(gf::Sequence::create({
        gf::EaseSineIn::create(gf::MoveBy::create(0.4, {win.width, 0})),
        gf::DelayTime::create(0.8),
        gf::CallFunc::create([this] { goElements(); }),
    }));
}

void LevelModeLayer::fillBanner() {
    const gf::Size win = VisibleRect::winSize();
    if (gf::Sprite* s = DialogSupport::spriteOfFrame("da_level_wenzi.png")) {
        s->setPosition(win.width * 0.5f - 60, win.height * 0.55f);
        bannerLayer->addChild(s, 1000);
    }
    if (gf::LabelAtlas* l = gf::LabelAtlas::create(StringConverter::toString(currentLevel), "scoreOshuzi_46064.png", 46, 64, '0')) {
        l->setScale(0.86f);
        l->setAnchorPoint({0.0f, 0.5f});
        l->setPosition(win.width * 0.5f + 66, win.height * 0.55f);
        bannerLayer->addChild(l, 3);
    }
    if (gf::Sprite* s = DialogSupport::spriteOfFrame("da_taret_wenzi.png")) {
        s->setPosition(win.width * 0.5f - 90, win.height * 0.47f);
        bannerLayer->addChild(s, 1000);
    }
    const std::string target = StringConverter::toString(play::ModeRules::levelTarget(currentLevel));
    if (gf::LabelAtlas* l = gf::LabelAtlas::create(target, "scoreOshuzi_46064.png", 46, 64, '0')) {
        l->setAnchorPoint({0.0f, 0.5f});
        l->setPosition(win.width * 0.5f + 60, win.height * 0.47f);
        bannerLayer->addChild(l, 3);
    }
}

void LevelModeLayer::goElements() {
    gf::Node* banner = bannerLayer;
    banner->runAction(gf::Sequence::create({
        gf::MoveBy::create(0.5, {VisibleRect::winSize().width, 0}),
        gf::CallFunc::create([banner] { banner->removeAllChildren(); }),
    }));
    BoardLayer::goElements();  // the board slides in behind the banner, then play begins
}

void LevelModeLayer::initMatrix() {
    // A saved region with no tile in it is no board to continue (progress may be only a level).
    // A game keeps its deal number from level to level; each level deals part level − 1 of it.
    const std::uint32_t part = currentLevel > 1 ? static_cast<std::uint32_t>(currentLevel - 1) : 0u;
    const bool restoredNow = restoreSaved && Profile::validMatrixData();
    if (restoredNow) {
        const rules::Deal saved = Profile::savedDeal(kModeCasual, part);
        session_.emplace(setupFor(saved.number()), rules::Board(rowCount, colCount), displayScore, saved.drawn());
        layBoard(Profile::playerMatrixData.casualMatrix, rowCount * colCount);
    } else {
        std::uint32_t number = deal().number();
        if (currentLevel > 1 && !rules::Deal::valid(number)) number = Profile::savedDeal(kModeCasual, 0).number();
        // A later level deals the next part of the game's own deal; a new game (also one that
        // goes on at a later level without a deal kept) part 0 of a new one.
        if (currentLevel > 1 && rules::Deal::valid(number)) dealBoard(number);
        else dealBoard(Profile::takeDeal(), 0);
    }
    restoreSaved = false;
    committedScore = displayScore;
    requestPar(!restoredNow);
    // The board being played is not in the saved record until the mode saves it again.
    Profile::resetMatrixData();
    Profile::saveData();
    addScore(0);
}

// ---------------------------------------------------------------- scoring and the target

void LevelModeLayer::addScore(int points) {
    BoardLayer::addScore(points);  // running score, its label, the best score
    if (displayScore >= targetScore && points >= 1 && !targetReached) celebrateTarget();
}

void LevelModeLayer::celebrateTarget() {
    targetReached = true;
    Profile::playSoundEffect("plinkett_levelcompelete.mp3");
    if (gf::Armature* a = gf::Armature::create("mubiaodacheng")) {
        Profile::playSoundEffect("plinkett2_youximubiaodacheng.mp3");
        a->getAnimation()->setMovementEventCallFunc(
            [this](gf::Armature* arm, gf::MovementEventType type, const std::string& name) { animationEvent(arm, type, name); });
        a->getAnimation()->play("stageclear");
        a->setScale(0.7f);
        const gf::Size win = VisibleRect::winSize();
        a->setPosition(win.width * 0.5f, win.height * 0.5f);
        addChild(a, 1100);
    }
    saveMatrixData();
    Profile::saveData();
}

void LevelModeLayer::shakeCurScore() { pulse(curScoreLabel, 0.2, {0.73f, 0.85f, 0.78f, 0.8f}); }

void LevelModeLayer::animationEvent(gf::Armature* armature, gf::MovementEventType type, const std::string& movement) {
    if (type != gf::MovementEventType::Complete || !armature) return;
    if (movement == "stageclear") {
        // The banner shrinks onto the target label and leaves a mark there.
        armature->runAction(gf::Sequence::create({
            gf::DelayTime::create(0.1),
            gf::Spawn::create({gf::MoveTo::create(0.4, targetLabelPos), gf::ScaleTo::create(0.4, 0.1f)}),
            gf::CallFunc::create([this, armature] {
                if (targetMark) targetMark->removeFromParent();
                targetMark = nullptr;
                // A level that has started meanwhile has not reached its target.
                gf::Armature* mark = targetReached ? gf::Armature::create("egg_target_xiao") : nullptr;
                if (mark) {
                    mark->getAnimation()->play("close");
                    mark->setPosition(targetLabelPos);
                    addChild(mark, 1100);
                    targetMark = mark;
                }
                armature->removeFromParent();
            }),
        }));
    } else if (movement == "bomb3") {
        armature->removeFromParent();
    } else if (movement == "chuizianim") {
        armature->removeFromParent();
        landHammer();
    } else if (movement == "33_2_anim") {
        // Repainting is done by the handler each recolour animation carries (it knows its colour).
        armature->removeFromParent();
    } else {
        BoardLayer::animationEvent(armature, type, movement);
    }
}

// ---------------------------------------------------------------- saving

play::Setup LevelModeLayer::setupFor(std::uint32_t dealNumber) const {
    play::Setup setup = BoardLayer::setupFor(dealNumber);
    setup.level = std::max(currentLevel, 1);
    setup.part = static_cast<std::uint32_t>(setup.level - 1);
    return setup;
}

void LevelModeLayer::saveMatrixData() {
    Profile::saveDeal(kModeCasual, deal());
    boardToSave().copyKinds(Profile::playerMatrixData.casualMatrix);
    if (displayScore > Profile::playerData.casualMaxScore) Profile::setCasualGameMaxScore(displayScore);
    Profile::setCurLevel(currentLevel);
    // The stored board has lost the tiles whose points are still flying: store them with it. (The
    // best score rises as they land, with its label; a game resumed from here raises it at once.)
    Profile::setCurScore(clampedAdd(displayScore, pointsInFlight()));
}

void LevelModeLayer::onCoinChange() { DialogSupport::setNumber(coinCountLabel, Profile::playerData.coins); }

void LevelModeLayer::describe(const std::function<void(const char* key, int value)>& put) const {
    put("level", currentLevel);
    put("targetScore", targetScore);
}

// ---------------------------------------------------------------- the level end

void LevelModeLayer::noMoveLeft(int tilesLeft) {
    // No item rescues a board without moves: an open colour picker closes without cost.
    std::vector<gf::Node*> children = getChildren();
    for (gf::Node* child : children)
        if (auto* picker = dynamic_cast<ColourPickerDialog*>(child)) picker->OnClose();

    remainingCount = tilesLeft;
    Profile::resetMatrixData();
    Profile::saveData();
    rewardCoins = computeRewardCoins(tilesLeft);
    endBonus = session().lastEnding().bonus;

    // The level is settled in the profile before any animation runs. The points of the last
    // burst still flying to the score label belong to the level.
    const int finalScore = clampedAdd(clampedAdd(displayScore, pointsInFlight()), endBonus);
    if (finalScore < targetScore) {
        Profile::setCurLevel(1);
        Profile::setCurScore(0);
    } else {
        Profile::setCurLevel(clampedAdd(currentLevel, 1));
        Profile::setCurScore(finalScore);
    }
    gameState = gamestate::kEnding;
    runAfter(0.3f, [this] { showLastTips(); });
}

void LevelModeLayer::payEndBonus() {
    float d = payBonusLines();
    const int coins = rewardCoins;
    if (coins > 0) {
        coinSource = VisibleRect::center();
        if (Widget* w = layoutRoot ? Widget::seekByName(layoutRoot, "rewardcoinpos") : nullptr)
            coinSource = w->getWorldPosition();
        for (int i = 1; i <= coins; ++i) rewardLastCoin(coinSource, 1, d + 0.1f * static_cast<float>(i));
        d += 0.1f * static_cast<float>(coins) + 0.8f;
    }
    runAction(gf::Sequence::create({
        gf::DelayTime::create(d + 1.0),
        gf::CallFunc::create([this] {
            if (layoutRoot)
                panelUpAction = gf::ui::LayoutReader::playAnimation(params.layoutFile, "compeleteanimup", layoutRoot);
            Profile::playSoundEffect("plinkett2_xingxingmianb_feizou.mp3");
        }),
        gf::DelayTime::create(1.0),
        gf::CallFunc::create([this] { gameState = gamestate::kEmptying; }),
    }));
}

void LevelModeLayer::rewardLastCoin(gf::Vec2 from, int coins, float delay) {
    // Without its picture the coin still makes its way and is credited.
    gf::Sprite* coin = DialogSupport::spriteOfFrame("bonus_gold.png");
    if (!coin) coin = gf::Sprite::create();
    coin->setTag(coins);
    coin->setPosition(convertToNodeSpace(from));
    coin->setScale(0.7f);
    addChild(coin, 1000);
    coin->runAction(gf::Sequence::create({
        gf::DelayTime::create(delay),
        gf::CallFunc::create([this] {
            rewardCoins = std::max(rewardCoins - 1, 0);
            DialogSupport::setNumber(rewardCoinLabel, rewardCoins);
        }),
        gf::MoveTo::create(0.8, convertToNodeSpace(coinTarget)),
        gf::CallFunc::create([coin] {
            Profile::addCoins(coin->getTag());
            Profile::playSoundEffect("plinkett_jiesuan_jinbishangfei.mp3");
            coin->removeFromParent();
        }),
    }));
}

void LevelModeLayer::checkOver() {
    if (displayScore < play::ModeRules::levelTarget(currentLevel)) {
        Profile::playSoundEffect("plinkett_fail.mp3");
        Profile::setCurLevel(1);
        Profile::setCurScore(0);
        gameState = gamestate::kDecided;
        gf::Scene* scene = ResultDialog::show(finishGame());  // fades over in 0.5 s
        gf::SettingsStore* settings = gameSettings();
        const int rated = settings ? settings->getInt("rate", 0) : 0;
        if (scene && currentLevel >= 6 && rated == 0) {
            if (ConfirmDialog* prompt = ConfirmDialog::create()) {
                prompt->InitMenu(0);
                prompt->RegisterSureCallBack(&LevelModeLayer::onRateYes);
                prompt->RegisterCancelCallBack(&LevelModeLayer::onRateNo);
                scene->addChild(prompt, 3005);
            }
        }
    } else {
        currentLevel = clampedAdd(currentLevel, 1);
        Profile::playSoundEffect("plinkett_success.mp3");
        Profile::setCurLevel(currentLevel);
        Profile::setCurScore(displayScore);
        restart();
    }
    gameState = gamestate::kDecided;
}

void LevelModeLayer::onRateYes(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    if (gf::SettingsStore* settings = gameSettings()) settings->setInt("rate", 1);
    GlobalPlatform::jumpToCommentArea();
}

void LevelModeLayer::onRateNo(Widget*, TouchEventType) {}

// ---------------------------------------------------------------- pause

void LevelModeLayer::onBtnPause(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect(kClick);
    if (!gamestate::acceptsTouches(gameState)) return;
    if (PauseDialog* pause = PauseDialog::create()) addChild(pause, 3000);
}

bool LevelModeLayer::keyShortcut(int code) {
    gf::Engine* e = gf::Engine::get();
    if (code == gf::KeyCode::F1) {
        HelpDialog::open(this, HelpDialog::kLevelMode);
        return true;
    }
    if (code == gf::KeyCode::letter('c') && e && e->isKeyDown(gf::KeyCode::Ctrl)) {
        if (rules::Deal::valid(deal().number())) gf::Clipboard::setText(std::to_string(deal().number()));
        return true;
    }
    // Escape with an item taken up puts the item down (a second Escape pauses).
    if (code == gf::KeyCode::EscapeKey) {
        if (const int k = playItemOfMode(itemMode)) {
            disarmItem(k);
            itemMode = itemmode::kNone;
            return true;
        }
    }
    const char* button = nullptr;
    if (code == gf::KeyCode::EscapeKey) button = "btnpause";
    else if (code == gf::KeyCode::digit(1)) button = "item1btn";
    else if (code == gf::KeyCode::digit(2)) button = "item2btn";
    else if (code == gf::KeyCode::digit(3)) button = "item3btn";
    if (!button) return false;
    pressScreenButton(button);
    return true;
}
