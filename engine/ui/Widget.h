// Widgets of the layout files: panels, images, buttons, text and atlas numbers.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace gf {

class SpriteFrame;
class Texture;
class TouchListener;

namespace ui {

enum class TouchEventType { Began, Moved, Ended, Cancelled };

class Widget;
using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;

// Base of every widget. A touch-enabled widget takes part in the engine's touch dispatch: it
// claims (and swallows) a touch that begins inside it while it and all its parents are visible.
class Widget : public Node {
public:
    static Widget* create();

    // The widget of that name in this subtree (this one included), depth first; null if none.
    Widget* findByName(const std::string& name);
    // Static helper: the same for any node's subtree.
    static Widget* seekByName(Node* root, const std::string& name);

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; markSceneChanged(); }
    bool isEnabled() const { return enabled_; }
    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    bool isHighlighted() const { return highlighted_; }
    // Whether a point in world space lies on the widget (its content rectangle).
    bool hitTest(Vec2 world) const;
    // Visible itself and through every parent.
    bool isShownOnScreen() const;
    // World position of the widget's anchor point.
    Vec2 getWorldPosition() const;

    // Layout files give each widget a numeric tag and an action tag.
    void setActionTag(int t) { actionTag_ = t; }
    int getActionTag() const { return actionTag_; }

    // Delivers a touch event to the listener (used by the dispatch and by tests).
    void fireTouchEvent(TouchEventType type);

    // Sets the shown text of a label widget (text or atlas text); other widgets ignore it. Lets
    // code fill a label found by name without knowing which kind the layout made it.
    virtual void setString(const std::string& text) { (void)text; }

public:
    Widget();

protected:
    virtual void onPressStateChanged() {}

private:
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool highlighted_ = false;
    int actionTag_ = 0;
    TouchListener* listener_ = nullptr;
    TouchCallback touchCallback_;
};

// A container (a panel); may be filled with a colour.
class Layout : public Widget {
public:
    static Layout* create();
    void setBackgroundColor(Color4B c) { background_ = c; markSceneChanged(); }
    Color4B getBackgroundColor() const { return background_; }
    void setClippingEnabled(bool on) { clipping_ = on; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

public:
    Layout() = default;

protected:

private:
    Color4B background_{0, 0, 0, 0};
    bool clipping_ = false;
};

// A picture from an image file or a sprite frame.
class ImageView : public Widget {
public:
    static ImageView* create();
    // `fromFrame`: the name is a sprite frame of the loaded sheets, else an image file. False
    // (and nothing shown) when the picture cannot be found; the name is kept either way.
    bool loadTexture(const std::string& name, bool fromFrame);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    const std::string& getTextureName() const { return textureName_; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

public:
    ImageView() = default;

protected:

private:
    Ref<SpriteFrame> frame_;
    std::string textureName_;
};

// A button with normal, pressed and disabled pictures. Touch enabled from the start.
class Button : public Widget {
public:
    static Button* create();
    // An empty name clears that picture.
    bool loadTextureNormal(const std::string& name, bool fromFrame);
    bool loadTexturePressed(const std::string& name, bool fromFrame);
    bool loadTextureDisabled(const std::string& name, bool fromFrame);
    const std::string& getNormalName() const { return normalName_; }
    const std::string& getPressedName() const { return pressedName_; }
    void setTitleText(const std::string& t) { title_ = t; markSceneChanged(); }
    const std::string& getTitleText() const { return title_; }
    void setTitleFontSize(float s) { titleSize_ = s; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

public:
    Button();

protected:

private:
    Ref<SpriteFrame> normal_, pressed_, disabled_;
    std::string normalName_, pressedName_, disabledName_;
    std::string title_;
    float titleSize_ = 28;
};

// A line of text drawn with the game's font.
class Text : public Widget {
public:
    static Text* create(const std::string& text = "", float fontSize = 24);
    // Without a box of its own, the text's size is estimated from each new string; with one (the
    // layout's "size"), the box stays and the line is drawn small enough to fit in it.
    void setString(const std::string& s) override;
    void setTextBox(Size box);
    const std::string& getString() const { return text_; }
    void setFontSize(float s) { fontSize_ = s; markSceneChanged(); }
    float getFontSize() const { return fontSize_; }
    void setTextColor(Color4B c) { textColor_ = c; markSceneChanged(); }
    void setAlignment(int align) { align_ = align; }  // 0 left, 1 centre, 2 right
    int getAlignment() const { return align_; }
    Color4B getTextColor() const { return textColor_; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

public:
    Text() = default;

protected:

private:
    std::string text_;
    float fontSize_ = 24;
    Color4B textColor_{255, 255, 255, 255};
    int align_ = 1;
    bool ownBox_ = false;  // setTextBox was called
};

// Digits (or any characters) from a character atlas image.
class TextAtlas : public Widget {
public:
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                             char startChar);
    void setString(const std::string& s) override;
    const std::string& getString() const { return text_; }
    Texture* texture() const { return texture_.get(); }
    const std::string& getCharMapFile() const { return charMapFile_; }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    char getStartChar() const { return startChar_; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

public:
    TextAtlas() = default;

protected:

private:
    Ref<Texture> texture_;
    std::string charMapFile_;
    std::string text_;
    int itemWidth_ = 0, itemHeight_ = 0;
    char startChar_ = '0';
};

}  // namespace ui
}  // namespace gf
