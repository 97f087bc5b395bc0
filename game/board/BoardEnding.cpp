// The end of a board as the board layer plays it: the move test and the hint, the tiles left
// bursting with the end bonus, the result, and the deal's par.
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

// ---------------------------------------------------------------- moves, hint and end of game

bool BoardLayer::hasMoveLeft(int& count) const {
    if (!session_) return false;
    const rules::MoveCheck check = session_->board().checkMove(session_->modeRules().stones());
    count += check.tilesCounted;
    return check.moveLeft;
}

void BoardLayer::showTips() {
    if (!session_) return;
    // Only a group a tap bursts: the survival mode's stones are never hinted.
    const rules::Group hint = session_->hint();
    if (hint.size() > static_cast<int>(tipsArray.size())) {
        tipsArray.clear();
        for (int index : hint.cells)
            if (TileSprite* tile = matrix[static_cast<std::size_t>(index)]) tipsArray.push_back(tile);
    }
    for (TileSprite* tile : tipsArray) tile->runTipsAction(true);
}

int BoardLayer::computeRewardCoins(int tilesLeft) const {
    // Of the points that have reached the score label by now.
    return play::ModeRules::levelCoins(gainedScore, tilesLeft);
}

void BoardLayer::noMoveLeft(int tilesLeft) {
    remainingCount = tilesLeft;
    if (params.resetSavedRegion) params.resetSavedRegion();
    Profile::saveData();
    rewardCoins = computeRewardCoins(tilesLeft);
    gameState = gamestate::kEnding;
    runAfter(0.3f, [this] { showLastTips(); });
}

void BoardLayer::showLastTips() {
    gameState = gamestate::kEnding;
    if (layoutRoot) panelDownAction = gf::ui::LayoutReader::playAnimation(params.layoutFile, "compeleteanimdown", layoutRoot);
    Profile::playSoundEffect("plinkett2_xingxingmianb_xialuo.mp3");
    DialogSupport::setNumber(rewardCoinLabel, rewardCoins);
    bonusCounter = rules::kEndBonusStart;
    DialogSupport::setNumber(bonusLabel, rules::kEndBonusStart);
    DialogSupport::setNumber(remainingLabel, remainingCount);
    runAfter(1.0f, [this] { gameState = gamestate::kBonus; });
}

void BoardLayer::blinkTilesLeft() {
    forEachTile([](TileSprite* t) { t->runAction(gf::Blink::create(0.5, 3)); });
    runAfter(0.5f, [this] { burstTilesLeft(); });
}

void BoardLayer::burstTilesLeft() {
    popSoundIndex = 0;
    float t = 0.1f;
    // The tiles left go from the top row down, each row from the left, as the session's ending
    // lists them; the first ten each take their value off the bonus, a quarter second apart.
    const std::vector<play::TileValue> noTiles;
    const std::vector<play::TileValue>& tiles = session_ ? session_->lastEnding().bonusTiles : noTiles;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        TileSprite* tile = matrix[tiles[k].cell];
        if (!tile) continue;
        if (static_cast<int>(k) < rules::kEndBonusTiles) t += 0.25f;
        explodeElement(tile, t, tiles[k].value);
    }
    runAfter(t + 0.3f, [this] { payEndBonus(); });
}

float BoardLayer::payBonusLines() {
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

void BoardLayer::payEndBonus() {
    const float f = payBonusLines();
    runAfter(f + 0.2f, [this] { gameState = gamestate::kEmptying; });
}

void BoardLayer::shakeBonusScore() { pulse(bonusLabel, 0.1, {0.76f, 1.25f, 0.88f, 1.0f}); }

void BoardLayer::checkOver() {
    Profile::playSoundEffect("plinkett_fail.mp3");
    gameState = gamestate::kDecided;
    if (params.bestScore && params.setBestScore && displayScore > params.bestScore()) params.setBestScore(displayScore);
    if (params.setSavedScore) params.setSavedScore(displayScore);
    showResult();
}

DealPar::Key BoardLayer::parKey() const {
    return {deal().number(), deal().part(), rowCount, colCount, params.resultMode != kModeSurvive};
}

void BoardLayer::requestPar(bool dealtNow) {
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

FinishedGame BoardLayer::finishGame() {
    if (params.resultMode != kModeCasual) DealPar::gameOver(parKey(), displayScore);
    const int place = GameRecords::record(params.resultMode, displayScore, deal().number(), levelReached());
    FinishedGame finished{params.resultMode, displayScore, deal().number(), place};
    if (params.resultMode == kModeClassic && DailyRecord::isTodaysDeal(deal().number())) {
        finished.daily = true;
        finished.usedUndo = DailyRecord::classicUndo();
        DailyRecord::finish(displayScore, finished.usedUndo);
    }
    Profile::lastGame = finished;
    // To the leaderboard when the player takes part; a daily game played with undo is not ranked.
    if (params.resultMode == kModeClassic && rules::Deal::valid(deal().number()) && !(finished.daily && finished.usedUndo))
        if (const auto taps = playedTaps())
            ScoreClient::submit(rules::DealId{rules::DealId::kCurrentVersion, deal().number()}.text(), *taps);
    return finished;
}

std::optional<std::vector<std::pair<int, int>>> BoardLayer::playedTaps() const {
    if (!dealtWhole || !hasSession()) return std::nullopt;
    const auto cells = session().wholeMoveTaps();
    if (!cells) return std::nullopt;
    std::vector<std::pair<int, int>> taps;
    for (const play::Cell& cell : *cells) taps.emplace_back(cell.row, cell.col);
    return taps;
}

void BoardLayer::showResult() {
    const FinishedGame finished = finishGame();
    if (!resultSceneFactory) {
        gf::logPrint(gf::LogPriority::Warn, "GameBoardLayer", "no result screen to show: the game runs without its screens");
        return;
    }
    gf::Scene* scene = resultSceneFactory(finished);
    if (scene && gf::Engine::get()) gf::Engine::get()->replaceScene(scene, 0.5f);
}
