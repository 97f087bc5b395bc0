// The board every mode carries: touches to cells, the session's outcomes to animations.
#include "game/board/BoardLayer.h"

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
#include "game/board/TileSpritePool.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"
#include "game/state/DailyRecord.h"
#include "game/state/ScoreClient.h"
#include "game/state/GameRecords.h"

namespace {

const char* const kComboSounds[4] = {"plinkett2_ComboEnd1_en.mp3", "plinkett2_ComboEnd2_en.mp3",
                                     "plinkett2_ComboEnd3_en.mp3", "plinkett2_ComboEnd4_en.mp3"};
const char* const kComboMovements[4] = {"dianzan1", "dianzan2", "dianzan3", "dianzan4"};

}  // namespace

BoardLayer::BoardLayer(const BoardParams& p) : params(p) {
    colCount = params.colCount;
    rowCount = params.rowCount;
}

BoardLayer::~BoardLayer() {
    Profile::unRegisterCoinListener(this);
    // Tiles and particle systems belong to the pool: hand back whatever is still out, so that
    // nothing is lost with the layer and no callback of it can run later.
    if (elementLayer) {
        std::vector<gf::Node*> children = elementLayer->getChildren();
        for (gf::Node* child : children) {
            if (auto* tile = dynamic_cast<TileSprite*>(child)) {
                tile->onRemove();
            } else if (auto* p = dynamic_cast<gf::ParticleSystem*>(child)) {
                p->stopAllActions();
                if (TileSpritePool* pl = gEnv->elementPool) pl->RecycleParticle(p, static_cast<eParticleType>(p->getTag()));
            }
        }
    }
    std::fill(matrix.begin(), matrix.end(), nullptr);
}

gf::Vec2 BoardLayer::worldAnchor(const gf::Node* n) {
    gf::Size s = n->getContentSize();
    gf::Vec2 a = n->getAnchorPoint();
    return n->convertToWorldSpace({a.x * s.width, a.y * s.height});
}

TileSpritePool* BoardLayer::pool() {
    GF_INVARIANT(gEnv->elementPool != nullptr);
    return gEnv->elementPool;
}

// ---------------------------------------------------------------- geometry and filling

gf::Vec2 BoardLayer::positionOfElement(int row, int col) const {
    const double pitch = params.pitch;
    return {static_cast<float>(originX + col * pitch), static_cast<float>(originY + row * pitch)};
}

TileSprite* BoardLayer::elementAt(int row, int col) const {
    if (!insideBoard(row, col)) return nullptr;
    return cell(row, col);
}

TileSprite* BoardLayer::getElementByPos(gf::Vec2 p) const {
    if (!(p.x >= touchRect[0] && p.x < touchRect[2] && p.y >= touchRect[1] && p.y < touchRect[3])) return nullptr;
    const double pitch = params.pitch;
    const int col = static_cast<int>(std::floor((p.x - static_cast<double>(touchRect[0])) / pitch));
    const int row = static_cast<int>(std::floor((p.y - static_cast<double>(touchRect[1])) / pitch));
    return elementAt(row, col);  // a rounding at the far edges finds no cell, never outside
}

void BoardLayer::createAndDropElement(int row, int col, int kind, bool /*placeDirectly*/) {
    if (!insideBoard(row, col)) return;
    TileSprite* tile = TileSprite::create(row, col, kind);
    if (!tile) return;
    tile->setScale(params.tileScale);
    tile->setPosition(positionOfElement(row, col));
    elementLayer->addChild(tile, 10);
    cell(row, col) = tile;
}

void BoardLayer::clearBoard() {
    forEachTile([](TileSprite* t) { t->onRemove(); });
    std::fill(matrix.begin(), matrix.end(), nullptr);
}

void BoardLayer::layBoard(const std::int32_t* kinds, int cellCount) {
    std::vector<std::int32_t> cells(static_cast<std::size_t>(rowCount * colCount), -1);
    if (kinds) std::copy(kinds, kinds + std::min(cellCount, rowCount * colCount), cells.begin());
    const rules::Board board = rules::Board::fromKinds(rowCount, colCount, cells.data());
    // The session goes on from this board, with the score and the deal it has.
    const int score = session_ ? session_->score() : committedScore;
    const rules::Deal dealt = deal();
    session_.emplace(setupFor(dealt.number()), board, score, dealt.drawn());
    showSessionBoard();
}

void BoardLayer::showSessionBoard() {
    clearBoard();
    burstPointsAt.fill(0);
    TileSpritePool* pl = pool();
    if (!pl || !session_) return;
    const rules::Board& board = session_->board();
    for (int i = 0; i < board.cellCount() && i < rowCount * colCount; ++i) {
        const int kind = board.atIndex(i);
        if (kind < 0 || kind > 5) continue;  // no such tile: the cell stays empty
        TileSprite* tile = pl->GetElement(static_cast<eElementType>(kind));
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

play::Setup BoardLayer::setupFor(std::uint32_t dealNumber) const {
    play::Setup setup = play::Setup::forMode(static_cast<play::Mode>(params.resultMode), dealNumber);
    setup.rows = rowCount;
    setup.cols = colCount;
    return setup;
}

void BoardLayer::dealBoard(std::uint32_t dealNumber, std::optional<std::uint32_t> part) {
    play::Setup setup = setupFor(dealNumber);
    if (part) setup.part = *part;
    setup.score = displayScore;
    session_.emplace(setup);
    // A new classic board has not been played with undo (the daily deal's record says so).
    if (params.resultMode == kModeClassic) DailyRecord::setClassicUndo(false);
    Profile::saveDeal(params.resultMode, session_->deal());
    const rules::Board& board = session_->board();
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < colCount; ++c) dealElement(r, c, board.at(r, c));
}

void BoardLayer::initMatrix() {
    const bool restoredNow = restoreSaved && params.savedRegion;
    if (restoredNow) {
        if (params.savedScore) {
            displayScore = params.savedScore();
            committedScore = displayScore;
        }
        // The board goes on from its saved deal, as far as it had dealt.
        const rules::Deal saved = Profile::savedDeal(params.resultMode, 0);
        session_.emplace(setupFor(saved.number()), rules::Board(rowCount, colCount), committedScore, saved.drawn());
        layBoard(params.savedRegion(), rowCount * colCount);
        restoreSaved = false;
    } else {
        restoreSaved = false;
        displayScore = 0;
        committedScore = 0;
        dealBoard(Profile::takeDeal());
    }
    requestPar(!restoredNow);
    // The board being played is not in the saved record until the mode saves it again.
    if (params.resetSavedRegion) params.resetSavedRegion();
    Profile::saveData();
    addScore(0);
}

// ---------------------------------------------------------------- entry sequence

void BoardLayer::runAfter(float delay, std::function<void()> f) {
    runAction(gf::Sequence::create({gf::DelayTime::create(delay), gf::CallFunc::create(std::move(f))}));
}

void BoardLayer::restart() {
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

void BoardLayer::restartContents() {
    Profile::playSoundEffect("plinkett_readygo.mp3");
    runAfter(0.8f, [this] { readyElements(); });
}

void BoardLayer::readyElements() {
    elementLayer->setPositionX(-VisibleRect::getWinWidth());
    std::fill(matrix.begin(), matrix.end(), nullptr);
    initMatrix();
    pendingArray.clear();
    idleTime = 0;
    bonusStarted = false;
    itemMode = itemmode::kNone;
    runAfter(0.2f, [this] { goElements(); });
}

void BoardLayer::goElements() {
    elementLayer->runAction(gf::Sequence::create({
        gf::MoveBy::create(0.5, {VisibleRect::getWinWidth(), 0}),
        gf::CallFunc::create([this] { gameState = gamestate::kPlaying; }),
    }));
}

// ---------------------------------------------------------------- touches and selection

bool BoardLayer::onTouchBegan(gf::Touch& touch) {
    handleTouchAt(convertToNodeSpace(touch.getLocation()));
    return true;
}

void BoardLayer::clearTips() {
    for (TileSprite* t : tipsArray) {
        t->runTipsAction(false);
        t->runTouchAnim(false);
    }
    tipsArray.clear();
}

void BoardLayer::clearSelection() {
    for (TileSprite* t : pendingArray) t->runTouchAction(false);
    pendingArray.clear();
}

bool BoardLayer::ignoreTouch(TileSprite*) { return false; }
bool BoardLayer::itemTouch(TileSprite*) { return false; }

void BoardLayer::handleTouchAt(gf::Vec2 point) {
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
    if (Profile::getClickPattern() == 0) {
        if (std::find(pendingArray.begin(), pendingArray.end(), touchedElement) != pendingArray.end()) {
            confirm = true;
        } else if (selectGroupFrom(touchedElement)) {
            for (TileSprite* t : pendingArray) t->runTouchAction(true);
            Profile::playSoundEffect("plinkett2_dianjidandan.mp3");
        }
    } else if (selectGroupFrom(touchedElement)) {
        for (TileSprite* t : pendingArray) t->runTouchAction(true);
        Profile::playSoundEffect("plinkett2_dianjidandan.mp3");
        confirm = true;
    }
    if (confirm) {
        popSoundIndex = 0;
        burstAt(touchedElement->getRow(), touchedElement->getCol());
        pendingArray.clear();
    }
    updateTipScore();
}

bool BoardLayer::selectGroupFrom(TileSprite* seed) {
    clearSelection();
    if (!seed || !session_ || !insideBoard(seed->getRow(), seed->getCol())) return false;
    const rules::Group group = session_->groupAt({seed->getRow(), seed->getCol()});
    if (group.size() < 2) return false;
    for (int index : group.cells)
        if (TileSprite* tile = matrix[static_cast<std::size_t>(index)]) pendingArray.push_back(tile);
    return true;
}

// ---------------------------------------------------------------- bursts

std::vector<std::uint8_t> BoardLayer::stillWaiting() const {
    std::vector<std::uint8_t> cells;
    for (std::size_t i = 0; i < matrix.size(); ++i)
        if (matrix[i] && matrix[i]->exploding) cells.push_back(static_cast<std::uint8_t>(i));
    return cells;
}

bool BoardLayer::burstAt(int row, int col) {
    if (!session_) return false;
    const int groupSize = static_cast<int>(pendingArray.size());
    const play::Outcome outcome = session_->burst({row, col}, stillWaiting());
    if (!outcome.accepted) return false;
    removeElements(outcome, groupSize);
    return true;
}

void BoardLayer::removeElements(const play::Outcome& outcome, int groupSize) {
    boardBusy = true;
    const int n = groupSize;
    const float d = n <= 4 ? 0.11f : n <= 6 ? 0.10f : n <= 8 ? 0.09f : 0.08f;
    float t = 0;
    // The outcome's order is the board's, and takes the tiles of an earlier burst still waiting to
    // explode again, with their new points.
    int burst = 0;
    for (const play::TileValue& tv : outcome.burst) {
        TileSprite* tile = matrix[tv.cell];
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

void BoardLayer::playCombo(int level) {
    Profile::playSoundEffect(kComboSounds[level - 1]);
    gf::Armature* a = gf::Armature::create("youxijiemdianan");
    if (!a) return;
    a->getAnimation()->setMovementEventCallFunc(
        [this](gf::Armature* arm, gf::MovementEventType type, const std::string& name) { animationEvent(arm, type, name); });
    a->getAnimation()->play(kComboMovements[level - 1]);
    a->setPosition(convertToNodeSpace(VisibleRect::center()));
    addChild(a, 1100);
}

void BoardLayer::explodeElement(TileSprite* tile, float delay, int bonusValue) {
    tile->exploding = true;
    tile->runAction(gf::Sequence::create({
        gf::DelayTime::create(delay),
        gf::CallFunc::create([this, tile, bonusValue] { burstStep(tile, bonusValue); }),
        gf::CallFunc::create([this, tile] { actionEndCallback(tile); }),
    }));
}

void BoardLayer::burstStep(TileSprite* tile, int bonusValue) {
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
    if (TileSpritePool* pl = pool()) {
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

void BoardLayer::actionEndCallback(gf::Node* node) {
    auto* tile = static_cast<TileSprite*>(node);
    const int r = tile->getRow(), c = tile->getCol();
    if (insideBoard(r, c) && cell(r, c) == tile)
        cell(r, c) = nullptr;
    tile->onRemove();
}

void BoardLayer::particleEndCallback(gf::Node* node) {
    auto* p = static_cast<gf::ParticleSystem*>(node);
    if (TileSpritePool* pl = pool()) pl->RecycleParticle(p, static_cast<eParticleType>(p->getTag()));
}

BoardLayer::FlyScore BoardLayer::makeEffectScore(gf::Vec2 p, int points) {
    return FlyingScores::make(this, p, points, scoreTarget);
}

void BoardLayer::addScore(int points) {
    displayScore = clampedAdd(displayScore, points);
    gainedScore = clampedAdd(gainedScore, points);
    DialogSupport::setNumber(curScoreLabel, displayScore);
    if (params.bestScore && displayScore > params.bestScore()) {
        if (params.setBestScore) params.setBestScore(displayScore);
        DialogSupport::setNumber(bestScoreLabel, displayScore);
    }
}

void BoardLayer::pulse(gf::Node* label, double step, const std::array<float, 4>& scales) {
    if (!label || label->getNumberOfRunningActions() > 0 || Profile::reducedMotion()) return;
    label->runAction(gf::Sequence::create({
        gf::ScaleTo::create(step, scales[0]),
        gf::ScaleTo::create(step, scales[1]),
        gf::ScaleTo::create(step, scales[2]),
        gf::ScaleTo::create(step, scales[3]),
    }));
}

void BoardLayer::shakeCurScore() { pulse(curScoreLabel, 0.2, {0.93f, 1.05f, 0.98f, 1.0f}); }

void BoardLayer::updateTipScore() {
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

void BoardLayer::animationEvent(gf::Armature* armature, gf::MovementEventType type, const std::string& movement) {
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

bool BoardLayer::isBusy(const TileSprite* tile) {
    return tile->exploding || tile->getNumberOfRunningActions() > 1;
}

void BoardLayer::update(float dt) {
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
        for (TileSprite* t : matrix) {
            if (t && isBusy(t)) {
                boardBusy = true;
                atRest = false;
                break;
            }
        }
    }
    if (atRest && settleStep) (this->*settleStep)(dt);

    // The engine advances every armature too, so board tiles animate at twice their rate.
    for (TileSprite* t : matrix)
        if (t) t->update(dt);
}

double BoardLayer::quietFor() const {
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
    for (const TileSprite* t : matrix)
        if (t) quiet = std::min(quiet, t->quietFor() / 2);
    return quiet;
}

void BoardLayer::tickClassic(float /*dt*/) {
    if (needFill) {
        settleBoard();
        needFill = false;
        return;
    }
    switch (gameState) {
        case gamestate::kPlaying: {
            int n = 0;
            if (!hasMoveLeft(n)) {
                session_->checkEnd();  // the mode's end of the board, as its hook plays it
                noMoveLeft(n);
            }
            break;
        }
        case gamestate::kBonus:
            if (!bonusStarted) {
                bonusStarted = true;
                runAfter(0.28f, [this] { blinkTilesLeft(); });
            }
            break;
        case gamestate::kEmptying: {
            bool tileLeft = std::any_of(matrix.begin(), matrix.end(), [](TileSprite* t) { return t != nullptr; });
            if (!tileLeft && flyScores.empty()) checkOver();
            break;
        }
        default:
            break;
    }
}

void BoardLayer::settleBoard() {
    if (!session_) return;
    const play::Outcome settled = session_->settle();
    classicFillFreeSpace(settled.falls);
    checkMoveCol(settled.shifts);
}

void BoardLayer::classicFillFreeSpace(const std::vector<rules::Fall>& falls) {
    boardBusy = true;
    const float height = VisibleRect::winSize().height;
    const float half = params.halfPitch;
    // Each falling tile hops up by half a pitch and back, then falls at one window height a
    // second and lands with a (paced) sound.
    for (const rules::Fall& fall : falls) {
        TileSprite* tile = matrix[fall.from];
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

void BoardLayer::checkMoveCol(const std::vector<rules::ColumnShift>& shifts) {
    // A column that closes up slides left in 0.3 s, in place of any fall it was making.
    for (const rules::ColumnShift& shift : shifts) {
        for (int row = 0; row < rowCount; ++row) {
            TileSprite* tile = cell(row, shift.from);
            if (!tile) continue;
            cell(row, shift.from) = nullptr;
            cell(row, shift.to) = tile;
            tile->stopAllActions();
            tile->runAction(gf::MoveTo::create(0.3, positionOfElement(row, shift.to)));
            tile->setCol(shift.to);
        }
    }
}
