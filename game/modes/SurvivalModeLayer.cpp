// The survival mode's layer.
#include "game/modes/SurvivalModeLayer.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"
#include "game/base/ModeScenes.h"
#include "game/base/WorkingLayers.h"
#include "game/board/TileSpritePool.h"
#include "game/state/Profile.h"

gf::Scene* SurvivalModeLayer::createScene() { return createSceneWith(create()); }

SurvivalModeLayer* SurvivalModeLayer::create() { return gf::createNode<SurvivalModeLayer>(); }

SurvivalModeLayer::SurvivalModeLayer() : ClassicScreenLayer(kSurviveBoardParams) {}

SurvivalModeLayer::~SurvivalModeLayer() {
    // A newer survival layer may already have taken the pointer.
    if (gSurviveWorkingLayer.get() == this) gSurviveWorkingLayer = nullptr;
}

bool SurvivalModeLayer::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    if (Profile::surviveMatrixProgressValid) restoreSaved = true;
    gSurviveWorkingLayer = this;
    // The saved score shows until the board is laid out (which sets both again).
    displayScore = Profile::playerData.surviveCurScore;
    committedScore = displayScore;
    return buildScreen();
}

void SurvivalModeLayer::layoutLoaded(gf::ui::Widget* root) {
    if (auto* title = dynamic_cast<gf::ui::ImageView*>(gf::ui::Widget::seekByName(root, "Image_subtype")))
        title->loadTexture("wenzi_casual.png", true);
}

bool SurvivalModeLayer::hasFreePos() const {
    return std::count(matrix.begin(), matrix.end(), nullptr) >= 2;
}

bool SurvivalModeLayer::ignoreTouch(TileSprite* touched) { return touched && touched->getImgIndex() == kStone; }

void SurvivalModeLayer::createAndDropElement(int row, int col, int kind, bool placeDirectly) {
    if (!insideBoard(row, col)) return;
    TileSprite* tile = TileSprite::create(row, col, kind);
    if (!tile) return;
    tile->setScale(params.tileScale);
    const gf::Vec2 place = positionOfElement(row, col);
    elementLayer->addChild(tile, 10);
    cell(row, col) = tile;
    if (placeDirectly) {
        tile->setPosition(place);
        return;
    }
    const float winHeight = VisibleRect::winSize().height;
    const gf::Vec2 start{place.x, place.y + winHeight * 0.5f};
    tile->setPosition(start);
    tile->runAction(gf::MoveTo::create((start.y - place.y) / winHeight * 0.86f, place));
}

void SurvivalModeLayer::noMoveLeft(int /*tilesLeft*/) {
    // The session has turned the board to stone and dealt the new tiles (and forgotten its
    // history: the stones can never be undone), or ended the game; the screen follows.
    if (session().lastEnding().stones) {
        gameState = gamestate::kEnding;
        endSequence = gf::Sequence::create({
            gf::DelayTime::create(0.16),
            gf::CallFunc::create([this] { resetSurviveState(); }),
            gf::DelayTime::create(0.16),
            gf::CallFunc::create([this] { gameState = gamestate::kPlaying; }),
        });
        runAction(endSequence);
        return;
    }
    Profile::resetSurviveMatrixData();
    Profile::saveData();
    gameState = gamestate::kEnding;
    endSequence = gf::Sequence::create({
        gf::DelayTime::create(0.3),
        gf::CallFunc::create([this] { gameOver(); }),
    });
    runAction(endSequence);
}

void SurvivalModeLayer::gameOver() {
    // Points of the last burst still on their way to the label belong to the final score (and
    // may raise the best score): they land now, before the result is shown.
    landFlyingScores();
    showResult();
}

void SurvivalModeLayer::resetSurviveState() {
    TileSpritePool* pool = BoardLayer::pool();
    // A hint names tiles that are about to go back to the pool.
    clearTips();
    const rules::Board& board = session().board();
    for (int c = 0; c < colCount; ++c) {
        for (int r = 0; r < rowCount; ++r) {
            TileSprite*& slot = cell(r, c);
            if (!slot) {
                createAndDropElement(r, c, board.at(r, c), false);
                continue;
            }
            // The board goes into the saved record only at a save moment, which writes every
            // cell; the stones are not written ahead of it.
            slot->onRemove();
            slot = nullptr;
            TileSprite* stone = pool ? pool->GetElement(static_cast<eElementType>(kStone)) : nullptr;
            if (!stone) continue;
            stone->setScale(0.2f);
            slot = stone;
            stone->setRow(r);
            stone->setCol(c);
            stone->runAction(gf::ScaleTo::create(0.2, params.tileScale));
            stone->setPosition(positionOfElement(r, c));
            elementLayer->addChild(stone, 10);
        }
    }
    // Heard even with the sound effects switched off.
    if (gf::Audio* audio = gameAudio()) audio->playEffect("changetostone.mp3", false, 1.0f, 0.0f, 1.0f);
}
