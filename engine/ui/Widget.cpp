// Widgets.
#include "engine/ui/Widget.h"

#include "engine/assets/SpriteFrame.h"
#include "engine/core/LabelAtlas.h"
#include "engine/core/Log.h"
#include "engine/input/Touch.h"

namespace gf::ui {

namespace {
template <class T>
T* make() {
    T* w = new T();
    w->autorelease();
    return w;
}

// The sprite frame of a frame name, or of a whole image file; null when it cannot be found.
SpriteFrame* frameFor(const std::string& name, bool fromFrame) {
    if (name.empty()) return nullptr;
    if (fromFrame) {
        SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(name);
        if (!f) logPrint(LogPriority::Warn, "ui", "missing sprite frame \"%s\"", name.c_str());
        return f;
    }
    Texture* t = TextureCache::instance().addImage(name);
    if (!t) return nullptr;
    auto* f = new SpriteFrame(t);
    f->autorelease();
    return f;
}

void drawFrame(Renderer& r, SpriteFrame* f, const Affine& world, Size size, Color3B c, std::uint8_t opacity) {
    if (!f || opacity == 0) return;
    r.drawTexture(*f->texture(), f->rect(), world, size, {c.r, c.g, c.b, opacity}, BlendMode::Normal);
}
}  // namespace

// --- Widget ---

Widget::Widget() { setAnchorPoint({0.5f, 0.5f}); }

Widget* Widget::create() { return make<Widget>(); }

Widget* Widget::seekByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (auto* w = dynamic_cast<Widget*>(root); w && w->getName() == name) return w;
    for (Node* c : root->getChildren())
        if (Widget* found = seekByName(c, name)) return found;
    return nullptr;
}

Widget* Widget::findByName(const std::string& name) { return seekByName(this, name); }

bool Widget::isShownOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Widget::hitTest(Vec2 world) const {
    Vec2 local = convertToNodeSpace(world);
    Size s = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x < s.width && local.y < s.height;
}

Vec2 Widget::getWorldPosition() const {
    Size s = getContentSize();
    Vec2 a = getAnchorPoint();
    return convertToWorldSpace({a.x * s.width, a.y * s.height});
}

void Widget::fireTouchEvent(TouchEventType type) {
    if (!touchCallback_) return;
    Ref<Widget> keep(this);  // the handler may remove the widget
    auto cb = touchCallback_;
    cb(this, type);
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (!enabled) {
        if (listener_) listener_->enabled = false;
        return;
    }
    if (listener_) {
        listener_->enabled = true;
        return;
    }
    auto l = TouchListener::create();
    l->swallowTouches = true;
    l->onTouchBegan = [this](Touch& t) {
        if (!touchEnabled_ || !enabled_ || !isShownOnScreen() || !hitTest(t.location)) return false;
        highlighted_ = true;
        onPressStateChanged();
        markSceneChanged();
        fireTouchEvent(TouchEventType::Began);
        return true;
    };
    l->onTouchMoved = [this](Touch& t) {
        bool inside = hitTest(t.location);
        if (inside != highlighted_) {
            highlighted_ = inside;
            onPressStateChanged();
            markSceneChanged();
        }
        fireTouchEvent(TouchEventType::Moved);
    };
    l->onTouchEnded = [this](Touch& t) {
        bool inside = hitTest(t.location);
        highlighted_ = false;
        onPressStateChanged();
        markSceneChanged();
        // Released outside the widget counts as cancelled, as on a phone.
        fireTouchEvent(inside ? TouchEventType::Ended : TouchEventType::Cancelled);
    };
    l->onTouchCancelled = [this](Touch&) {
        highlighted_ = false;
        onPressStateChanged();
        fireTouchEvent(TouchEventType::Cancelled);
    };
    listener_ = addTouchListener(l);
}

// --- Layout ---

Layout* Layout::create() { return make<Layout>(); }

void Layout::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (background_.a == 0 || opacity == 0) return;
    renderer.drawRect(world, getContentSize(),
                      {background_.r, background_.g, background_.b,
                       static_cast<std::uint8_t>(unsigned(background_.a) * opacity / 255)});
}

// --- ImageView ---

ImageView* ImageView::create() { return make<ImageView>(); }

bool ImageView::loadTexture(const std::string& name, bool fromFrame) {
    // The name is kept even when the picture is missing, so the widget says what it should show.
    textureName_ = name;
    SpriteFrame* f = frameFor(name, fromFrame);
    frame_ = Ref<SpriteFrame>(f);
    markSceneChanged();
    if (!f) return false;
    setContentSize(f->size());
    return true;
}

void ImageView::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    drawFrame(renderer, frame_.get(), world, getContentSize(), getColor(), opacity);
}

// --- Button ---

Button::Button() { setTouchEnabled(true); }

Button* Button::create() { return make<Button>(); }

bool Button::loadTextureNormal(const std::string& name, bool fromFrame) {
    normalName_ = name;
    normal_ = Ref<SpriteFrame>(frameFor(name, fromFrame));
    if (normal_) setContentSize(normal_->size());
    markSceneChanged();
    return name.empty() || normal_;
}

bool Button::loadTexturePressed(const std::string& name, bool fromFrame) {
    pressedName_ = name;
    pressed_ = Ref<SpriteFrame>(frameFor(name, fromFrame));
    return name.empty() || pressed_;
}

bool Button::loadTextureDisabled(const std::string& name, bool fromFrame) {
    disabledName_ = name;
    disabled_ = Ref<SpriteFrame>(frameFor(name, fromFrame));
    return name.empty() || disabled_;
}

void Button::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    SpriteFrame* f = normal_.get();
    Affine w = world;
    if (!isEnabled() && disabled_) {
        f = disabled_.get();
    } else if (isHighlighted()) {
        if (pressed_) {
            f = pressed_.get();
        } else {
            // No pressed picture: the normal one, slightly shrunk about its centre.
            Size s = getContentSize();
            w = world * Affine{0.92f, 0, 0, 0.92f, s.width * 0.04f, s.height * 0.04f};
        }
    }
    drawFrame(renderer, f, w, getContentSize(), getColor(), opacity);
    if (!title_.empty()) renderer.drawText(title_, titleSize_, w, getContentSize(), {255, 255, 255, opacity}, 1);
}

// --- Text ---

Text* Text::create(const std::string& text, float fontSize) {
    Text* t = make<Text>();
    t->fontSize_ = fontSize;
    t->setString(text);
    return t;
}

void Text::setString(const std::string& s) {
    text_ = s;
    markSceneChanged();
    if (ownBox_) return;
    // Without a font measure at hand, a width estimate keeps hit tests and anchors sensible.
    setContentSize({static_cast<float>(s.size()) * fontSize_ * 0.6f, fontSize_ * 1.25f});
}

void Text::setTextBox(Size box) {
    ownBox_ = true;
    setContentSize(box);
}

void Text::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (text_.empty() || opacity == 0) return;
    renderer.drawText(text_, fontSize_, world, getContentSize(),
                      {textColor_.r, textColor_.g, textColor_.b, static_cast<std::uint8_t>(textColor_.a * opacity / 255)},
                      align_);
}

// --- TextAtlas ---

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                             char startChar) {
    TextAtlas* t = make<TextAtlas>();
    t->charMapFile_ = charMapFile;
    t->texture_ = Ref<Texture>(TextureCache::instance().addImage(charMapFile));
    t->itemWidth_ = itemWidth > 0 ? itemWidth : 1;
    t->itemHeight_ = itemHeight > 0 ? itemHeight : 1;
    t->startChar_ = startChar;
    t->setString(text);
    return t;
}

void TextAtlas::setString(const std::string& s) {
    if (s == text_ && getContentSize().width > 0) return;
    text_ = s;
    setContentSize({static_cast<float>(itemWidth_ * static_cast<int>(s.size())), static_cast<float>(itemHeight_)});
}

void TextAtlas::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!texture_) return;
    Color3B c = getColor();
    drawAtlasText(renderer, *texture_, text_, itemWidth_, itemHeight_, startChar_, world, {c.r, c.g, c.b, opacity});
}

}  // namespace gf::ui
