// The board every mode carries: touches to cells, the session's outcomes to animations.
#include "game/board/GameBoardLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/actions/Action.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Engine.h"
#include "engine/core/LabelAtlas.h"
#include "engine/core/Log.h"
#include "engine/core/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Widget.h"
#include "game/base/DialogSupport.h"
#include "game/base/GameEnv.h"
#include "game/base/ModeScenes.h"
#include "game/base/Invariant.h"
#include "game/base/StringConverter.h"
#include "game/base/VisibleRect.h"
#include "game/board/ClampedAdd.h"
#include "game/board/GameElementPool.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/GameManage.h"
#include "game/state/DailyRecord.h"
#include "game/state/ScoreClient.h"
#include "game/state/GameRecords.h"

namespace {

const char* const kComboSounds[4] = {"plinkett2_ComboEnd1_en.mp3", "plinkett2_ComboEnd2_en.mp3",
                                     "plinkett2_ComboEnd3_en.mp3", "plinkett2_ComboEnd4_en.mp3"};
const char* const kComboMovements[4] = {"dianzan1", "dianzan2", "dianzan3", "dianzan4"};

constexpr const char* kNumberAtlas = "gold_shuzi_24036.png";

gf::Vec2 worldAnchor(const gf::Node* n) {
    gf::Size s = n->getContentSize();
    gf::Vec2 a = n->getAnchorPoint();
    return n->convertToWorldSpace({a.x * s.width, a.y * s.height});
}

}  // namespace

GameBoardLayer::GameBoardLayer(const BoardParams& p) : params(p) {
    colCount = params.colCount;
    rowCount = params.rowCount;
}

GameBoardLayer::~GameBoardLayer() {
    GameManage::unRegisterCoinListener(this);
    // Tiles and particle systems belong to the pool: hand back whatever is still out, so that
    // nothing is lost with the layer and no callback of it can run later.
    if (elementLayer) {
        std::vector<gf::Node*> children = elementLayer->getChildren();
        for (gf::Node* child : children) {
            if (auto* tile = dynamic_cast<GameElement*>(child)) {
                tile->onRemove();
            } else if (auto* p = dynamic_cast<gf::ParticleSystem*>(child)) {
                p->stopAllActions();
                if (GameElementPool* pl = gEnv->elementPool) pl->RecycleParticle(p, static_cast<eParticleType>(p->getTag()));
            }
        }
    }
    std::fill(matrix.begin(), matrix.end(), nullptr);
}

GameElementPool* GameBoardLayer::pool() {
    GF_INVARIANT(gEnv->elementPool != nullptr);
    return gEnv->elementPool;
}

// ---------------------------------------------------------------- set-up

void GameBoardLayer::createElementLayer() {
    elementLayer = gf::Node::create();
    elementLayer->setPosition(0, 0);
    addChild(elementLayer, 10);
    // The keyboard's cursor rides on the tiles' layer, so that it slides in and out with them.
    if ((cursorSprite = gf::Sprite::create("ui_cursor.png"))) {
        cursorSprite->setAnchorPoint({0.5f, 0.5f});
        cursorSprite->setVisible(false);
        elementLayer->addChild(cursorSprite, 30);
    }
}

gf::Size GameBoardLayer::boardOuterSize() const {
    const float frame = kFrameThickness * params.gridScale;
    return {params.colCount * params.pitch + 2 * frame, params.rowCount * params.pitch + 2 * frame};
}

void GameBoardLayer::initGeometry() {
    colCount = params.colCount;
    rowCount = params.rowCount;
    arrangement = screen::arrangeMode(boardOuterSize(), params.headerHeight, params.barHeight, params.tipHeight);
    const double inset = static_cast<double>(kFrameThickness * params.gridScale + params.halfPitch);
    originX = static_cast<float>(arrangement.board.origin.x + inset);
    originY = static_cast<float>(arrangement.board.origin.y + inset);
    const double ox = originX, oy = originY, pitch = params.pitch, half = params.halfPitch;
    touchRect[0] = static_cast<float>(ox - half);
    touchRect[1] = static_cast<float>(oy - half);
    touchRect[2] = static_cast<float>(ox + (colCount - 1) * pitch + half);
    touchRect[3] = static_cast<float>(oy + (rowCount - 1) * pitch + half);
    matrix.assign(static_cast<std::size_t>(rowCount * colCount), nullptr);
    // Where flying numbers go until a layout gives the score label's place.
    scoreTarget = {arrangement.headerTop.x, arrangement.headerTop.y - 60};
}

void GameBoardLayer::standBoard() {
    arrangement = screen::arrangeMode(boardOuterSize(), params.headerHeight, params.barHeight, params.tipHeight);
    // The board keeps its own coordinates (tiles, touches and everything flying over it): the
    // layer moves so that they fall where the new arrangement puts the board.
    const float inset = kFrameThickness * params.gridScale + params.halfPitch;
    const gf::Vec2 origin{arrangement.board.origin.x + inset, arrangement.board.origin.y + inset};
    gf::Node* parent = getParent();
    const gf::Vec2 inParent = parent ? parent->convertToNodeSpace(origin) : origin;
    setPosition(inParent.x - originX, inParent.y - originY);
}

void GameBoardLayer::aimAtScoreLabel() {
    if (curScoreLabel) scoreTarget = convertToNodeSpace(worldAnchor(curScoreLabel));
}

void GameBoardLayer::initInput() {
    scheduleUpdate();
    auto listener = gf::TouchListener::create();
    listener->onTouchBegan = [this](gf::Touch& t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](gf::Touch& t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](gf::Touch& t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](gf::Touch& t) { onTouchCancelled(t); };
    addTouchListener(listener);
    auto keys = gf::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onBoardKey(code); };
    addKeyListener(keys);
    cursorRow = rowCount / 2;
    cursorCol = colCount / 2;
    screenFocus.attach(this);
}

bool GameBoardLayer::cursorShown() const {
    gf::Engine* e = gf::Engine::get();
    return e && e->isKeyboardActive() && !screenFocus.active();
}

bool GameBoardLayer::pressScreenButton(const char* name) {
    gf::ui::Widget* w = KeyFocus::pressable(gf::ui::Widget::seekByName(this, name));
    if (!w) return false;
    KeyFocus::pressButton(w);
    return true;
}

void GameBoardLayer::onBoardKey(int code) {
    gf::Ref<GameBoardLayer> keep(this);  // a shortcut may leave the screen
    if (keyShortcut(code)) return;
    using namespace gf::KeyCode;
    if (code == Tab) {
        screenFocus.handleKey(code, false);
        return;
    }
    const bool wasShown = cursorShownBefore_;
    if (code == Left || code == Right || code == Up || code == Down) {
        screenFocus.setActive(false);
        // The first arrow only shows the cursor where it was.
        if (!wasShown) return;
        if (code == Left) cursorCol = std::max(cursorCol - 1, 0);
        if (code == Right) cursorCol = std::min(cursorCol + 1, colCount - 1);
        if (code == Down) cursorRow = std::max(cursorRow - 1, 0);
        if (code == Up) cursorRow = std::min(cursorRow + 1, rowCount - 1);
        return;
    }
    if (code != Enter && code != Space) return;
    if (screenFocus.active()) {
        screenFocus.handleKey(code, false);
        return;
    }
    if (!wasShown) return;
    handleTouchAt(positionOfElement(cursorRow, cursorCol));
}

void GameBoardLayer::updateCursor() {
    const bool shown = cursorShown();
    // Whether the player has seen the cursor since the keys were last taken up.
    cursorShownBefore_ = shown;
    if (!cursorSprite) return;
    if (cursorSprite->isVisible() != shown) cursorSprite->setVisible(shown);
    if (!shown) return;
    const gf::Vec2 at = positionOfElement(cursorRow, cursorCol);
    if (!(cursorSprite->getPosition() == at)) cursorSprite->setPosition(at);
    const gf::Size s = cursorSprite->getContentSize();
    // A little larger than a cell, so that its frame stands around the tile.
    const float scale = s.width > 0 ? params.pitch * 1.12f / s.width : 1.0f;
    if (cursorSprite->getScale() != scale) cursorSprite->setScale(scale);
}

void GameBoardLayer::initTipPreview(gf::Vec2 centre) {
    if (gf::SpriteFrame* f = gf::SpriteFrameCache::instance().getSpriteFrameByName("youxi_wenzi_fruit.png")) {
        gf::Sprite* s = gf::Sprite::createWithSpriteFrame(f);
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(centre);
        s->setVisible(false);
        addChild(s, 3);
        tipTextSprite = s;
    }
    if (gf::LabelAtlas* l = gf::LabelAtlas::create("0", kNumberAtlas, 24, 34, '0')) {
        l->setAnchorPoint({0.0f, 0.5f});
        l->setPosition(centre.x + 86, centre.y - 1);
        l->setVisible(false);
        addChild(l, 3);
        tipScoreLabel = l;
    }
    if (gf::LabelAtlas* l = gf::LabelAtlas::create("0", kNumberAtlas, 24, 34, '0')) {
        l->setAnchorPoint({1.0f, 0.5f});
        l->setPosition(centre.x - 86, centre.y - 1);
        l->setVisible(false);
        addChild(l, 3);
        tipCountLabel = l;
    }
}

void GameBoardLayer::placeTipPreview(gf::Vec2 centre) {
    const gf::Vec2 at = convertToNodeSpace(centre);
    if (tipTextSprite) tipTextSprite->setPosition(at);
    if (tipScoreLabel) tipScoreLabel->setPosition(at.x + 86, at.y - 1);
    if (tipCountLabel) tipCountLabel->setPosition(at.x - 86, at.y - 1);
}

void GameBoardLayer::attachLayout(gf::ui::Widget* root) {
    layoutRoot = root;
    if (!root) return;
    bonusLabel = gf::ui::Widget::seekByName(root, "bonusscore");
    remainingLabel = gf::ui::Widget::seekByName(root, "remainingcount");
    curScoreLabel = gf::ui::Widget::seekByName(root, "curscore");
    bestScoreLabel = gf::ui::Widget::seekByName(root, "bestscore");
    rewardCoinLabel = gf::ui::Widget::seekByName(root, "rewardcoincount");
    aimAtScoreLabel();
}

void GameBoardLayer::initBackGroundGrid() {
    const float gridScale = params.gridScale;
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < colCount; ++c) {
            gf::Sprite* cell = gf::Sprite::create((r + c) % 2 == 0 ? "gezi_shense.png" : "gezi_qianse.png");
            if (!cell) continue;
            cell->setScale(gridScale);
            cell->setPosition(positionOfElement(r, c));
            addChild(cell, 5);
        }
    }
    const double pitch = params.pitch, half = params.halfPitch;
    const float middleX = static_cast<float>(originX + (colCount - 1) * pitch * 0.5);
    const float across = static_cast<float>((colCount * 62 + 12) / 208.0 * gridScale);
    const float down = static_cast<float>(rowCount * 62 / 208.0 * gridScale);
    const float sideY = static_cast<float>(originY + std::floor(rowCount * 0.5) * pitch - half);
    struct Bar {
        gf::Vec2 anchor;
        float scaleX, rotation, x, y;
    };
    const Bar bars[4] = {
        {{0.5f, 0.0f}, across, 0, middleX, static_cast<float>(originY + (rowCount - 1) * pitch + half)},
        {{0.5f, 1.0f}, across, 0, middleX, static_cast<float>(originY - half)},
        {{0.5f, 1.0f}, down, 90, static_cast<float>(originX - half), sideY},
        {{0.5f, 0.0f}, down, 90, static_cast<float>(originX + (colCount - 1) * pitch + half), sideY},
    };
    for (const Bar& b : bars) {
        gf::Sprite* s = gf::Sprite::create("bian.png");
        if (!s) continue;
        s->setAnchorPoint(b.anchor);
        s->setScaleY(gridScale);
        s->setScaleX(b.scaleX);
        s->setRotation(b.rotation);
        s->setPosition(b.x, b.y);
        addChild(s, 5);
    }
}

// ---------------------------------------------------------------- geometry and filling

gf::Vec2 GameBoardLayer::positionOfElement(int row, int col) const {
    const double pitch = params.pitch;
    return {static_cast<float>(originX + col * pitch), static_cast<float>(originY + row * pitch)};
}

GameElement* GameBoardLayer::elementAt(int row, int col) const {
    if (!insideBoard(row, col)) return nullptr;
    return cell(row, col);
}

GameElement* GameBoardLayer::getElementByPos(gf::Vec2 p) const {
    if (!(p.x >= touchRect[0] && p.x < touchRect[2] && p.y >= touchRect[1] && p.y < touchRect[3])) return nullptr;
    const double pitch = params.pitch;
    const int col = static_cast<int>(std::floor((p.x - static_cast<double>(touchRect[0])) / pitch));
    const int row = static_cast<int>(std::floor((p.y - static_cast<double>(touchRect[1])) / pitch));
    return elementAt(row, col);  // a rounding at the far edges finds no cell, never outside
}

void GameBoardLayer::createAndDropElement(int row, int col, int kind, bool /*placeDirectly*/) {
    if (!insideBoard(row, col)) return;
    GameElement* tile = GameElement::create(row, col, kind);
    if (!tile) return;
    tile->setScale(params.tileScale);
    tile->setPosition(positionOfElement(row, col));
    elementLayer->addChild(tile, 10);
    cell(row, col) = tile;
}

void GameBoardLayer::clearBoard() {
    forEachTile([](GameElement* t) { t->onRemove(); });
    std::fill(matrix.begin(), matrix.end(), nullptr);
}

void GameBoardLayer::layBoard(const std::int32_t* kinds, int cellCount) {
    std::vector<std::int32_t> cells(static_cast<std::size_t>(rowCount * colCount), -1);
    if (kinds) std::copy(kinds, kinds + std::min(cellCount, rowCount * colCount), cells.begin());
    const rules::Board board = rules::Board::fromKinds(rowCount, colCount, cells.data());
    // The session goes on from this board, with the score and the deal it has.
    const int score = session_ ? session_->score() : committedScore;
    const rules::Deal dealt = deal();
    session_.emplace(setupFor(dealt.number()), board, score, dealt.drawn());
    showSessionBoard();
}

void GameBoardLayer::showSessionBoard() {
    clearBoard();
    burstPointsAt.fill(0);
    GameElementPool* pl = pool();
    if (!pl || !session_) return;
    const rules::Board& board = session_->board();
    for (int i = 0; i < board.cellCount() && i < rowCount * colCount; ++i) {
        const int kind = board.atIndex(i);
        if (kind < 0 || kind > 5) continue;  // no such tile: the cell stays empty
        GameElement* tile = pl->GetElement(static_cast<eElementType>(kind));
        if (!tile) continue;
        const int row = i / colCount, col = i % colCount;
        tile->setScale(params.tileScale);
        tile->setRow(row);
        tile->setCol(col);
        tile->setPosition(positionOfElement(row, col));
        elementLayer->addChild(tile, 10);
        matrix[static_cast<std::size_t>(i)] = tile;
    }
}

play::Setup GameBoardLayer::setupFor(std::uint32_t dealNumber) const {
    play::Setup setup = play::Setup::forMode(static_cast<play::Mode>(params.resultMode), dealNumber);
    setup.rows = rowCount;
    setup.cols = colCount;
    return setup;
}

void GameBoardLayer::dealBoard(std::uint32_t dealNumber, std::optional<std::uint32_t> part) {
    play::Setup setup = setupFor(dealNumber);
    if (part) setup.part = *part;
    setup.score = displayScore;
    session_.emplace(setup);
    // A new classic board has not been played with undo (the daily deal's record says so).
    if (params.resultMode == kModeClassic) DailyRecord::setClassicUndo(false);
    GameManage::saveDeal(params.resultMode, session_->deal());
    const rules::Board& board = session_->board();
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < colCount; ++c) dealElement(r, c, board.at(r, c));
}

void GameBoardLayer::initMatrix() {
    const bool restoredNow = restoreSaved && params.savedRegion;
    if (restoredNow) {
        if (params.savedScore) {
            displayScore = params.savedScore();
            committedScore = displayScore;
        }
        // The board goes on from its saved deal, as far as it had dealt.
        const rules::Deal saved = GameManage::savedDeal(params.resultMode, 0);
        session_.emplace(setupFor(saved.number()), rules::Board(rowCount, colCount), committedScore, saved.drawn());
        layBoard(params.savedRegion(), rowCount * colCount);
        restoreSaved = false;
    } else {
        restoreSaved = false;
        displayScore = 0;
        committedScore = 0;
        dealBoard(GameManage::takeDeal());
    }
    requestPar(!restoredNow);
    // The board being played is not in the saved record until the mode saves it again.
    if (params.resetSavedRegion) params.resetSavedRegion();
    GameManage::saveData();
    addScore(0);
}

// ---------------------------------------------------------------- entry sequence

void GameBoardLayer::runAfter(float delay, std::function<void()> f) {
    runAction(gf::Sequence::create({gf::DelayTime::create(delay), gf::CallFunc::create(std::move(f))}));
}

void GameBoardLayer::restart() {
    clearUndoHistory();
    gainedScore = 0;
    GlobalPlatform::prepareFullAd();
    hintBlocked = false;
    panelDownAction.stop();
    panelDownAction = {};
    if (params.bestScore) DialogSupport::setNumber(bestScoreLabel, params.bestScore());
    clearBoard();
    // The hint and the selection named tiles that have just gone back to the pool.
    tipsArray.clear();
    pendingArray.clear();
    updateTipScore();
    gameState = gamestate::kEntering;
    restartContents();
    addScore(0);
}

void GameBoardLayer::restartContents() {
    GameManage::playSoundEffect("plinkett_readygo.mp3");
    runAfter(0.8f, [this] { readyElements(); });
}

void GameBoardLayer::readyElements() {
    elementLayer->setPositionX(-VisibleRect::getWinWidth());
    std::fill(matrix.begin(), matrix.end(), nullptr);
    initMatrix();
    pendingArray.clear();
    idleTime = 0;
    bonusStarted = false;
    itemMode = itemmode::kNone;
    runAfter(0.2f, [this] { goElements(); });
}

void GameBoardLayer::goElements() {
    elementLayer->runAction(gf::Sequence::create({
        gf::MoveBy::create(0.5, {VisibleRect::getWinWidth(), 0}),
        gf::CallFunc::create([this] { gameState = gamestate::kPlaying; }),
    }));
}

// ---------------------------------------------------------------- touches and selection

bool GameBoardLayer::onTouchBegan(gf::Touch& touch) {
    handleTouchAt(convertToNodeSpace(touch.getLocation()));
    return true;
}

void GameBoardLayer::clearTips() {
    for (GameElement* t : tipsArray) {
        t->runTipsAction(false);
        t->runTouchAnim(false);
    }
    tipsArray.clear();
}

void GameBoardLayer::clearSelection() {
    for (GameElement* t : pendingArray) t->runTouchAction(false);
    pendingArray.clear();
}

bool GameBoardLayer::ignoreTouch(GameElement*) { return false; }
bool GameBoardLayer::itemTouch(GameElement*) { return false; }

void GameBoardLayer::handleTouchAt(gf::Vec2 point) {
    if (!gamestate::acceptsTouches(gameState)) return;
    touchedElement = getElementByPos(point);
    if (ignoreTouch(touchedElement)) return;
    idleTime = 0;
    if (!tipsArray.empty()) clearTips();
    if (itemTouch(touchedElement)) return;
    if (!touchedElement) {
        clearSelection();
        updateTipScore();
        return;
    }
    if (touchedElement->exploding) return;

    bool confirm = false;
    if (GameManage::getClickPattern() == 0) {
        if (std::find(pendingArray.begin(), pendingArray.end(), touchedElement) != pendingArray.end()) {
            confirm = true;
        } else if (createPendingArray(touchedElement)) {
            for (GameElement* t : pendingArray) t->runTouchAction(true);
            GameManage::playSoundEffect("plinkett2_dianjidandan.mp3");
        }
    } else if (createPendingArray(touchedElement)) {
        for (GameElement* t : pendingArray) t->runTouchAction(true);
        GameManage::playSoundEffect("plinkett2_dianjidandan.mp3");
        confirm = true;
    }
    if (confirm) {
        popSoundIndex = 0;
        burstAt(touchedElement->getRow(), touchedElement->getCol());
        pendingArray.clear();
    }
    updateTipScore();
}

bool GameBoardLayer::createPendingArray(GameElement* seed) {
    clearSelection();
    if (!seed || !session_ || !insideBoard(seed->getRow(), seed->getCol())) return false;
    const rules::Group group = session_->groupAt({seed->getRow(), seed->getCol()});
    if (group.size() < 2) return false;
    for (int index : group.cells)
        if (GameElement* tile = matrix[static_cast<std::size_t>(index)]) pendingArray.push_back(tile);
    return true;
}

// ---------------------------------------------------------------- bursts

std::vector<std::uint8_t> GameBoardLayer::stillWaiting() const {
    std::vector<std::uint8_t> cells;
    for (std::size_t i = 0; i < matrix.size(); ++i)
        if (matrix[i] && matrix[i]->exploding) cells.push_back(static_cast<std::uint8_t>(i));
    return cells;
}

bool GameBoardLayer::burstAt(int row, int col) {
    if (!session_) return false;
    const int groupSize = static_cast<int>(pendingArray.size());
    const play::Outcome outcome = session_->burst({row, col}, stillWaiting());
    if (!outcome.accepted) return false;
    removeElements(outcome, groupSize);
    return true;
}

void GameBoardLayer::removeElements(const play::Outcome& outcome, int groupSize) {
    boardBusy = true;
    const int n = groupSize;
    const float d = n <= 4 ? 0.11f : n <= 6 ? 0.10f : n <= 8 ? 0.09f : 0.08f;
    float t = 0;
    // The outcome's order is the board's, and takes the tiles of an earlier burst still waiting to
    // explode again, with their new points.
    int burst = 0;
    for (const play::TileValue& tv : outcome.burst) {
        GameElement* tile = matrix[tv.cell];
        if (!tile) continue;
        needFill = true;
        burstPointsAt[tv.cell] = tv.value;
        explodeElement(tile, t);
        ++burst;
        t += d;
    }
    const int level = burst >= 17 ? 4 : burst >= 14 ? 3 : burst >= 10 ? 2 : burst >= 7 ? 1 : 0;
    if (level > 0) runAfter(t, [this, level] { playCombo(level); });
}

void GameBoardLayer::playCombo(int level) {
    GameManage::playSoundEffect(kComboSounds[level - 1]);
    gf::Armature* a = gf::Armature::create("youxijiemdianan");
    if (!a) return;
    a->getAnimation()->setMovementEventCallFunc(
        [this](gf::Armature* arm, gf::MovementEventType type, const std::string& name) { animationEvent(arm, type, name); });
    a->getAnimation()->play(kComboMovements[level - 1]);
    a->setPosition(convertToNodeSpace(VisibleRect::center()));
    addChild(a, 1100);
}

void GameBoardLayer::explodeElement(GameElement* tile, float delay, int bonusValue) {
    tile->exploding = true;
    tile->runAction(gf::Sequence::create({
        gf::DelayTime::create(delay),
        gf::CallFunc::create([this, tile, bonusValue] { burstStep(tile, bonusValue); }),
        gf::CallFunc::create([this, tile] { actionEndCallback(tile); }),
    }));
}

void GameBoardLayer::burstStep(GameElement* tile, int bonusValue) {
    int points = 0;
    if (insideBoard(tile->getRow(), tile->getCol()) && cell(tile->getRow(), tile->getCol()) == tile) {
        int& due = burstPointsAt[static_cast<std::size_t>(cellIndex(tile->getRow(), tile->getCol()))];
        points = std::exchange(due, 0);
    }
    FlyScore fly = makeEffectScore(tile->getPosition(), points);
    if (fly.score > 0) {
        flyScores.add(fly);
        committedScore = clampedAdd(committedScore, fly.score);
    }
    if (GameElementPool* pl = pool()) {
        if (gf::ParticleSystem* p = pl->GetParticle(static_cast<eParticleType>(tile->getImgIndex()))) {
            p->setPosition(tile->getPosition());
            p->runAction(gf::Sequence::create({
                gf::DelayTime::create(3.0),
                gf::CallFunc::create([this, p] { particleEndCallback(p); }),
            }));
            elementLayer->addChild(p, 20);
        }
    }
    if (bonusValue > 0) {
        bonusCounter = std::max(0, bonusCounter - bonusValue);
        DialogSupport::setNumber(bonusLabel, bonusCounter);
        shakeBonusScore();
    }
    playPopSound();
}

void GameBoardLayer::actionEndCallback(gf::Node* node) {
    auto* tile = static_cast<GameElement*>(node);
    const int r = tile->getRow(), c = tile->getCol();
    if (insideBoard(r, c) && cell(r, c) == tile)
        cell(r, c) = nullptr;
    tile->onRemove();
}

void GameBoardLayer::particleEndCallback(gf::Node* node) {
    auto* p = static_cast<gf::ParticleSystem*>(node);
    if (GameElementPool* pl = pool()) pl->RecycleParticle(p, static_cast<eParticleType>(p->getTag()));
}

GameBoardLayer::FlyScore GameBoardLayer::makeEffectScore(gf::Vec2 p, int points) {
    return FlyingScores::make(this, p, points, scoreTarget);
}

void GameBoardLayer::addScore(int points) {
    displayScore = clampedAdd(displayScore, points);
    gainedScore = clampedAdd(gainedScore, points);
    DialogSupport::setNumber(curScoreLabel, displayScore);
    if (params.bestScore && displayScore > params.bestScore()) {
        if (params.setBestScore) params.setBestScore(displayScore);
        DialogSupport::setNumber(bestScoreLabel, displayScore);
    }
}

void GameBoardLayer::shakeCurScore() {
    if (!curScoreLabel || curScoreLabel->getNumberOfRunningActions() > 0 || GameManage::reducedMotion()) return;
    curScoreLabel->runAction(gf::Sequence::create({
        gf::ScaleTo::create(0.2, 0.93f),
        gf::ScaleTo::create(0.2, 1.05f),
        gf::ScaleTo::create(0.2, 0.98f),
        gf::ScaleTo::create(0.2, 1.0f),
    }));
}

void GameBoardLayer::updateTipScore() {
    const int n = static_cast<int>(pendingArray.size());
    gf::Node* nodes[3] = {tipScoreLabel, tipCountLabel, tipTextSprite};
    if (n == 0) {
        for (gf::Node* node : nodes)
            if (node) node->setVisible(false);
        return;
    }
    tipScore = rules::burstPoints(n);
    for (gf::Node* node : nodes)
        if (node) node->setVisible(true);
    DialogSupport::setNumber(tipScoreLabel, tipScore);
    DialogSupport::setNumber(tipCountLabel, n);
}

void GameBoardLayer::animationEvent(gf::Armature* armature, gf::MovementEventType type, const std::string& movement) {
    if (type != gf::MovementEventType::Complete || !armature) return;
    static const char* const kRemoved[] = {"dianzan1", "dianzan2", "dianzan3", "dianzan4", "targetxiao", "close"};
    for (const char* name : kRemoved) {
        if (movement == name) {
            armature->removeFromParentAndCleanup(true);
            return;
        }
    }
}

// ---------------------------------------------------------------- per-frame update and settling

bool GameBoardLayer::isBusy(const GameElement* tile) {
    return tile->exploding || tile->getNumberOfRunningActions() > 1;
}

void GameBoardLayer::update(float dt) {
    pumpSoundEffects(dt);
    flyScores.update(dt, scoreTarget, [this](std::int32_t points) {
        addScore(points);
        shakeCurScore();
    });
    updateCursor();
    if (!gamestate::runsSettleStep(gameState)) return;

    if (tipsArray.empty()) {
        idleTime += dt;
        if (idleTime > 5.0f && !hintBlocked && pendingArray.empty() && itemMode != itemmode::kColourPicker) showTips();
    }

    bool atRest = true;
    if (boardBusy) {
        boardBusy = false;
        for (GameElement* t : matrix) {
            if (t && isBusy(t)) {
                boardBusy = true;
                atRest = false;
                break;
            }
        }
    }
    if (atRest && settleStep) (this->*settleStep)(dt);

    // The engine advances every armature too, so board tiles animate at twice their rate.
    for (GameElement* t : matrix)
        if (t) t->update(dt);
}

double GameBoardLayer::quietFor() const {
    // Sounds waiting to start and numbers in flight act on every frame; so does a board that
    // settles, deals, or plays its end.
    for (std::size_t i = 0; i < soundEffects.size(); ++i)
        if (!soundEffects[i].played) return 0;
    if (!flyScores.empty()) return 0;
    double quiet = gf::kQuietForever;
    if (gamestate::runsSettleStep(gameState)) {
        if (gameState != gamestate::kPlaying || boardBusy || needFill) return 0;
        if (tipsArray.empty()) quiet = std::max(0.0, 5.0 - static_cast<double>(idleTime));  // the hint
    }
    // The board's tiles are stepped here as well as by the engine: their movements run at twice
    // the rate.
    for (const GameElement* t : matrix)
        if (t) quiet = std::min(quiet, t->quietFor() / 2);
    return quiet;
}

void GameBoardLayer::tickClassic(float /*dt*/) {
    if (needFill) {
        settleBoard();
        needFill = false;
        return;
    }
    switch (gameState) {
        case gamestate::kPlaying: {
            int n = 0;
            if (!checkCanCrush(n)) {
                session_->checkEnd();  // the mode's end of the board, as its hook plays it
                noMoveLeft(n);
            }
            break;
        }
        case gamestate::kBonus:
            if (!bonusStarted) {
                bonusStarted = true;
                runAfter(0.28f, [this] { blinkLastFish(); });
            }
            break;
        case gamestate::kEmptying: {
            bool tileLeft = std::any_of(matrix.begin(), matrix.end(), [](GameElement* t) { return t != nullptr; });
            if (!tileLeft && flyScores.empty()) checkOver();
            break;
        }
        default:
            break;
    }
}

void GameBoardLayer::settleBoard() {
    if (!session_) return;
    const play::Outcome settled = session_->settle();
    classicFillFreeSpace(settled.falls);
    checkMoveCol(settled.shifts);
}

void GameBoardLayer::classicFillFreeSpace(const std::vector<rules::Fall>& falls) {
    boardBusy = true;
    const float height = VisibleRect::winSize().height;
    const float half = params.halfPitch;
    // Each falling tile hops up by half a pitch and back, then falls at one window height a
    // second and lands with a (paced) sound.
    for (const rules::Fall& fall : falls) {
        GameElement* tile = matrix[fall.from];
        if (!tile) continue;
        matrix[fall.from] = nullptr;
        matrix[fall.to] = tile;
        const int row = fall.to / colCount;
        const float startY = tile->getPositionY();
        const gf::Vec2 target = positionOfElement(row, fall.to % colCount);
        tile->stopAllActions();
        tile->runAction(gf::Sequence::create({
            gf::MoveBy::create(0.1, {0, half}),
            gf::MoveBy::create(0.1, {0, -half}),
            gf::MoveTo::create((startY - target.y) / height, target),
            gf::CallFunc::create([this] { requestSoundEffect(kLandingSound, 0.1f); }),
        }));
        tile->setRow(row);
    }
}

void GameBoardLayer::checkMoveCol(const std::vector<rules::ColumnShift>& shifts) {
    // A column that closes up slides left in 0.3 s, in place of any fall it was making.
    for (const rules::ColumnShift& shift : shifts) {
        for (int row = 0; row < rowCount; ++row) {
            GameElement* tile = cell(row, shift.from);
            if (!tile) continue;
            cell(row, shift.from) = nullptr;
            cell(row, shift.to) = tile;
            tile->stopAllActions();
            tile->runAction(gf::MoveTo::create(0.3, positionOfElement(row, shift.to)));
            tile->setCol(shift.to);
        }
    }
}

// ---------------------------------------------------------------- moves, hint and end of game

bool GameBoardLayer::checkCanCrush(int& count) const {
    if (!session_) return false;
    const rules::MoveCheck check = session_->board().checkMove(session_->modeRules().stones());
    count += check.tilesCounted;
    return check.moveLeft;
}

void GameBoardLayer::showTips() {
    if (!session_) return;
    // Only a group a tap bursts: the survival mode's stones are never hinted.
    const rules::Group hint = session_->hint();
    if (hint.size() > static_cast<int>(tipsArray.size())) {
        tipsArray.clear();
        for (int index : hint.cells)
            if (GameElement* tile = matrix[static_cast<std::size_t>(index)]) tipsArray.push_back(tile);
    }
    for (GameElement* tile : tipsArray) tile->runTipsAction(true);
}

int GameBoardLayer::computeRewardCoins(int tilesLeft) const {
    // Of the points that have reached the score label by now.
    return play::ModeRules::levelCoins(gainedScore, tilesLeft);
}

void GameBoardLayer::noMoveLeft(int tilesLeft) {
    remainingCount = tilesLeft;
    if (params.resetSavedRegion) params.resetSavedRegion();
    GameManage::saveData();
    rewardCoins = computeRewardCoins(tilesLeft);
    gameState = gamestate::kEnding;
    runAfter(0.3f, [this] { showLastTips(); });
}

void GameBoardLayer::showLastTips() {
    gameState = gamestate::kEnding;
    if (layoutRoot) panelDownAction = gf::ui::LayoutReader::playAnimation(params.layoutFile, "compeleteanimdown", layoutRoot);
    GameManage::playSoundEffect("plinkett2_xingxingmianb_xialuo.mp3");
    DialogSupport::setNumber(rewardCoinLabel, rewardCoins);
    bonusCounter = rules::kEndBonusStart;
    DialogSupport::setNumber(bonusLabel, rules::kEndBonusStart);
    DialogSupport::setNumber(remainingLabel, remainingCount);
    runAfter(1.0f, [this] { gameState = gamestate::kBonus; });
}

void GameBoardLayer::blinkLastFish() {
    forEachTile([](GameElement* t) { t->runAction(gf::Blink::create(0.5, 3)); });
    runAfter(0.5f, [this] { explodeLastFish(); });
}

void GameBoardLayer::explodeLastFish() {
    popSoundIndex = 0;
    float t = 0.1f;
    // The tiles left go from the top row down, each row from the left, as the session's ending
    // lists them; the first ten each take their value off the bonus, a quarter second apart.
    const std::vector<play::TileValue> noTiles;
    const std::vector<play::TileValue>& tiles = session_ ? session_->lastEnding().bonusTiles : noTiles;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        GameElement* tile = matrix[tiles[k].cell];
        if (!tile) continue;
        if (static_cast<int>(k) < rules::kEndBonusTiles) t += 0.25f;
        explodeElement(tile, t, tiles[k].value);
    }
    runAfter(t + 0.3f, [this] { compeleteBonus(); });
}

float GameBoardLayer::payBonusLines() {
    const int e = bonusCounter;
    if (e < 1) return 0;
    committedScore = clampedAdd(committedScore, e);
    const gf::Vec2 b = convertToNodeSpace(bonusLabel ? worldAnchor(bonusLabel) : VisibleRect::center());
    const gf::Vec2 s = scoreTarget;
    float angle = 180;
    if (s.x > b.x) angle = static_cast<float>(std::atan((s.x - b.x) / (s.y - b.y)) * 57.29578);
    else if (s.x < b.x) angle = static_cast<float>(-std::atan((b.x - s.x) / (s.y - b.y)) * 57.29578);

    std::vector<int> points;
    if (e == rules::kEndBonusStart) {
        for (int i = 0; i < 10; ++i) points.push_back(380 - 40 * i);
    } else {
        points = {e / 2, e / 2};
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        gf::Sprite* line = DialogSupport::spriteOfFrameOrEmpty("BonusLine.png");
        line->setPosition(b);
        line->setRotation(angle);
        line->setAnchorPoint({0.5f, 0.0f});
        line->setVisible(false);
        line->setTag(points[i]);
        addChild(line, 2000);
        line->runAction(gf::Sequence::create({
            gf::DelayTime::create(0.1 + 0.15 * static_cast<double>(i)),
            gf::Show::create(),
            gf::MoveTo::create(0.2, s),
            gf::CallFunc::create([this, line] {
                const int p = line->getTag();
                addScore(p);
                bonusCounter = std::max(0, bonusCounter - p);
                DialogSupport::setNumber(bonusLabel, bonusCounter);
                shakeBonusScore();
                line->removeFromParentAndCleanup(true);
            }),
        }));
    }
    return 0.15f * static_cast<float>(points.size());
}

void GameBoardLayer::compeleteBonus() {
    const float f = payBonusLines();
    runAfter(f + 0.2f, [this] { gameState = gamestate::kEmptying; });
}

void GameBoardLayer::shakeBonusScore() {
    if (!bonusLabel || bonusLabel->getNumberOfRunningActions() > 0 || GameManage::reducedMotion()) return;
    bonusLabel->runAction(gf::Sequence::create({
        gf::ScaleTo::create(0.1, 0.76f),
        gf::ScaleTo::create(0.1, 1.25f),
        gf::ScaleTo::create(0.1, 0.88f),
        gf::ScaleTo::create(0.1, 1.0f),
    }));
}

void GameBoardLayer::checkOver() {
    GameManage::playSoundEffect("plinkett_fail.mp3");
    gameState = gamestate::kDecided;
    if (params.bestScore && params.setBestScore && displayScore > params.bestScore()) params.setBestScore(displayScore);
    if (params.setSavedScore) params.setSavedScore(displayScore);
    showResult();
}

DealPar::Key GameBoardLayer::parKey() const {
    return {deal().number(), deal().part(), rowCount, colCount, params.resultMode != kModeSurvive};
}

void GameBoardLayer::requestPar(bool dealtNow) {
    scoreAtDeal = displayScore;
    dealtWhole = dealtNow;
    // What players made on this board before: the best of the mode's table on this deal (a
    // level-mode entry sums several boards, so it says nothing of one).
    int recordBest = 0;
    if (params.resultMode != kModeCasual && deal().number() != 0)
        for (const ScoreEntry& e : GameRecords::load(params.resultMode).best)
            if (static_cast<std::uint32_t>(e.deal) == deal().number()) recordBest = std::max(recordBest, static_cast<int>(e.score));
    DealPar::request(parKey(), recordBest);
}

void GameBoardLayer::finishGame() {
    if (params.resultMode != kModeCasual) DealPar::gameOver(parKey(), displayScore);
    const int place = GameRecords::record(params.resultMode, displayScore, deal().number(), levelReached());
    FinishedGame finished{params.resultMode, displayScore, deal().number(), place};
    if (params.resultMode == kModeClassic && DailyRecord::isTodaysDeal(deal().number())) {
        finished.daily = true;
        finished.usedUndo = DailyRecord::classicUndo();
        DailyRecord::finish(displayScore, finished.usedUndo);
    }
    GameManage::lastGame = finished;
    // To the leaderboard when the player takes part; a daily game played with undo is not ranked.
    if (params.resultMode == kModeClassic && rules::Deal::valid(deal().number()) && !(finished.daily && finished.usedUndo))
        if (const auto taps = playedTaps())
            ScoreClient::submit(rules::DealId{rules::DealId::kCurrentVersion, deal().number()}.text(), *taps);
}

std::optional<std::vector<std::pair<int, int>>> GameBoardLayer::playedTaps() const {
    if (!dealtWhole || !hasSession()) return std::nullopt;
    const auto cells = session().wholeMoveTaps();
    if (!cells) return std::nullopt;
    std::vector<std::pair<int, int>> taps;
    for (const play::Cell& cell : *cells) taps.emplace_back(cell.row, cell.col);
    return taps;
}

void GameBoardLayer::showResult() {
    finishGame();
    if (!resultSceneFactory) {
        gf::logPrint(gf::LogPriority::Warn, "GameBoardLayer", "no result screen to show: the game runs without its screens");
        return;
    }
    gf::Scene* scene = resultSceneFactory(params.resultMode, displayScore);
    if (scene && gf::Engine::get()) gf::Engine::get()->replaceScene(scene, 0.5f);
}

// ---------------------------------------------------------------- sounds

// ---------------------------------------------------------------- saving and undo

rules::Board GameBoardLayer::boardToSave() const {
    rules::Board board = position();
    for (std::size_t i = 0; i < matrix.size() && static_cast<int>(i) < board.cellCount(); ++i)
        if (matrix[i] && matrix[i]->exploding) board.setIndex(static_cast<int>(i), static_cast<rules::Tile>(matrix[i]->getImgIndex()));
    return board;
}

void GameBoardLayer::saveMatrixData() {
    GameManage::saveDeal(params.resultMode, deal());
    if (params.savedRegion) boardToSave().copyKinds(params.savedRegion());
    if (params.bestScore && params.setBestScore && displayScore > params.bestScore()) params.setBestScore(displayScore);
    if (params.setSavedScore) params.setSavedScore(displayScore);
}

void GameBoardLayer::clearUndoHistory() {
    if (session_) session_->clearHistory();
}

void GameBoardLayer::redoAction() {
    if (!params.undoEnabled || !canRedo() || !gamestate::acceptsTouches(gameState)) return;
    // The undone burst is done again on the position it was undone to, before anything moves.
    if (needFill || boardBusy) return;
    if (!tipsArray.empty()) clearTips();
    clearSelection();
    const play::Outcome outcome = session_->redo();
    if (!outcome.accepted) {
        updateTipScore();
        return;
    }
    idleTime = 0;
    for (const play::TileValue& tv : outcome.burst)
        if (GameElement* t = matrix[tv.cell]) t->runTouchAction(true);
    GameManage::playSoundEffect("plinkett2_dianjidandan.mp3");
    popSoundIndex = 0;
    removeElements(outcome, static_cast<int>(outcome.burst.size()));
    updateTipScore();
}

void GameBoardLayer::undoAction() {
    if (!params.undoEnabled || !session_ || !session_->undo()) return;
    displayScore = session_->score();
    committedScore = displayScore;
    // Points of the undone burst still on their way to the label belong to it.
    flyScores.removeAll();
    addScore(0);
    // The hint and the selection named tiles of the position being replaced.
    tipsArray.clear();
    pendingArray.clear();
    updateTipScore();
    showSessionBoard();
}
