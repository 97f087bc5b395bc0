// Shared pieces of the menu and the dialogs.
#include "game/base/DialogSupport.h"

#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Engine.h"
#include "engine/core/LabelAtlas.h"
#include "engine/core/Sprite.h"
#include "game/base/GameEnv.h"
#include "game/base/ScreenLayout.h"
#include "game/base/StringConverter.h"
#include "game/base/VisibleRect.h"

gf::Sprite* DialogSupport::createPicture(const std::string& name) {
    if (gf::FileSystem::exists(name)) {
        if (gf::Sprite* s = gf::Sprite::create(name)) return s;
    }
    return spriteOfFrame(name);
}

gf::Sprite* DialogSupport::spriteOfFrame(const std::string& name) {
    if (gf::SpriteFrame* frame = gf::SpriteFrameCache::instance().getSpriteFrameByName(name))
        return gf::Sprite::createWithSpriteFrame(frame);
    return nullptr;
}

gf::Sprite* DialogSupport::spriteOfFrameOrEmpty(const std::string& name) {
    gf::Sprite* sprite = spriteOfFrame(name);
    return sprite ? sprite : gf::Sprite::create();
}

gf::Sprite* DialogSupport::addMask(gf::Node* layer, const std::string& picture, int zOrder, bool visible) {
    gf::Sprite* mask = createPicture(picture);
    if (!mask || !layer) return nullptr;
    mask->setVisible(visible);
    layer->addChild(mask, zOrder);
    screen::cover(mask);
    return mask;
}

gf::Sprite* DialogSupport::addBackground(gf::Node* layer) {
    gf::Sprite* background = createPicture("youxijiem_di.jpg");
    if (!background || !layer) return nullptr;
    layer->addChild(background, 0);
    screen::cover(background);
    return background;
}

void DialogSupport::addTouchBlocker(gf::Node* layer, std::function<bool(gf::Touch&)> began,
                                    std::function<void(gf::Touch&)> moved, std::function<void(gf::Touch&)> ended) {
    if (!layer) return;
    auto listener = gf::TouchListener::create();
    listener->onTouchBegan = std::move(began);
    listener->onTouchMoved = std::move(moved);
    listener->onTouchEnded = std::move(ended);
    listener->swallowTouches = true;
    layer->addTouchListener(listener);
}

gf::ui::Widget* DialogSupport::attach(gf::Node* root, const std::string& name, Handler handler) {
    gf::ui::Widget* w = find(root, name);
    if (w) w->addTouchEventListener(std::move(handler));
    return w;
}

void DialogSupport::setButtonImage(gf::ui::Widget* button, const std::string& frame) {
    gf::ui::Button* b = asButton(button);
    if (!b) return;
    // The button keeps its size (its touch area, which the layout gives), whatever the picture's.
    const gf::Size size = b->getContentSize();
    b->loadTextureNormal(frame, true);
    if (size.width > 0 && size.height > 0) b->setContentSize(size);
}

void DialogSupport::setNumber(gf::Node* label, int value) { setText(label, StringConverter::toString(value)); }

void DialogSupport::setText(gf::Node* label, const std::string& text) {
    if (auto* t = dynamic_cast<gf::ui::Text*>(label)) {
        t->setString(text);
    } else if (auto* a = dynamic_cast<gf::ui::TextAtlas*>(label)) {
        a->setString(text);
    } else if (auto* l = dynamic_cast<gf::LabelAtlas*>(label)) {
        l->setString(text);
    }
}

std::string DialogSupport::getText(const gf::Node* label) {
    if (auto* t = dynamic_cast<const gf::ui::Text*>(label)) return t->getString();
    if (auto* a = dynamic_cast<const gf::ui::TextAtlas*>(label)) return a->getString();
    if (auto* l = dynamic_cast<const gf::LabelAtlas*>(label)) return l->getString();
    return {};
}

gf::SettingsStore* DialogSupport::settings() { return gameSettings(); }
