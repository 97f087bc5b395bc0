// Saving the board being played, and undo and redo through the session's history.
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

// ---------------------------------------------------------------- saving and undo

rules::Board BoardLayer::boardToSave() const {
    rules::Board board = position();
    for (std::size_t i = 0; i < matrix.size() && static_cast<int>(i) < board.cellCount(); ++i)
        if (matrix[i] && matrix[i]->exploding) board.setIndex(static_cast<int>(i), static_cast<rules::Tile>(matrix[i]->getImgIndex()));
    return board;
}

void BoardLayer::saveMatrixData() {
    Profile::saveDeal(params.resultMode, deal());
    if (params.savedRegion) boardToSave().copyKinds(params.savedRegion());
    if (params.bestScore && params.setBestScore && displayScore > params.bestScore()) params.setBestScore(displayScore);
    if (params.setSavedScore) params.setSavedScore(displayScore);
}

void BoardLayer::clearUndoHistory() {
    if (session_) session_->clearHistory();
}

void BoardLayer::redoAction() {
    if (!canRedo() || !gamestate::acceptsTouches(gameState)) return;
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
        if (TileSprite* t = matrix[tv.cell]) t->runTouchAction(true);
    Profile::playSoundEffect("plinkett2_dianjidandan.mp3");
    popSoundIndex = 0;
    removeElements(outcome, static_cast<int>(outcome.burst.size()));
    updateTipScore();
}

void BoardLayer::undoAction() {
    if (!session_ || !session_->undo()) return;  // the level mode keeps no history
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
