// The board layer's set-up (geometry, input, the preview, the layout's widgets, the grid) and its
// keyboard: the cursor over the cells and the focus on the screen's buttons.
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
constexpr const char* kNumberAtlas = "gold_shuzi_24036.png";
}  // namespace

// ---------------------------------------------------------------- set-up

void BoardLayer::createElementLayer() {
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

gf::Size BoardLayer::boardOuterSize() const {
    const float frame = kFrameThickness * params.gridScale;
    return {params.colCount * params.pitch + 2 * frame, params.rowCount * params.pitch + 2 * frame};
}

void BoardLayer::initGeometry() {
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

void BoardLayer::standBoard() {
    arrangement = screen::arrangeMode(boardOuterSize(), params.headerHeight, params.barHeight, params.tipHeight);
    // The board keeps its own coordinates (tiles, touches and everything flying over it): the
    // layer moves so that they fall where the new arrangement puts the board.
    const float inset = kFrameThickness * params.gridScale + params.halfPitch;
    const gf::Vec2 origin{arrangement.board.origin.x + inset, arrangement.board.origin.y + inset};
    gf::Node* parent = getParent();
    const gf::Vec2 inParent = parent ? parent->convertToNodeSpace(origin) : origin;
    setPosition(inParent.x - originX, inParent.y - originY);
}

void BoardLayer::aimAtScoreLabel() {
    if (curScoreLabel) scoreTarget = convertToNodeSpace(worldAnchor(curScoreLabel));
}

void BoardLayer::initInput() {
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

bool BoardLayer::cursorShown() const {
    gf::Engine* e = gf::Engine::get();
    return e && e->isKeyboardActive() && !screenFocus.active() && screenFocus.onTop();  // not under a dialog
}

bool BoardLayer::pressScreenButton(const char* name) {
    gf::ui::Widget* w = KeyFocus::pressable(gf::ui::Widget::seekByName(this, name));
    if (!w) return false;
    KeyFocus::pressButton(w);
    return true;
}

void BoardLayer::onBoardKey(int code) {
    gf::Ref<BoardLayer> keep(this);  // a shortcut may leave the screen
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

void BoardLayer::updateCursor() {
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

void BoardLayer::initTipPreview(gf::Vec2 centre) {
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

void BoardLayer::placeTipPreview(gf::Vec2 centre) {
    const gf::Vec2 at = convertToNodeSpace(centre);
    if (tipTextSprite) tipTextSprite->setPosition(at);
    if (tipScoreLabel) tipScoreLabel->setPosition(at.x + 86, at.y - 1);
    if (tipCountLabel) tipCountLabel->setPosition(at.x - 86, at.y - 1);
}

void BoardLayer::attachLayout(gf::ui::Widget* root) {
    layoutRoot = root;
    if (!root) return;
    bonusLabel = gf::ui::Widget::seekByName(root, "bonusscore");
    remainingLabel = gf::ui::Widget::seekByName(root, "remainingcount");
    curScoreLabel = gf::ui::Widget::seekByName(root, "curscore");
    bestScoreLabel = gf::ui::Widget::seekByName(root, "bestscore");
    rewardCoinLabel = gf::ui::Widget::seekByName(root, "rewardcoincount");
    aimAtScoreLabel();
}

void BoardLayer::initBackGroundGrid() {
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
