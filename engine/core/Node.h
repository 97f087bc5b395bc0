// The scene-graph node: transform, ordering, identity, visibility, colour, children, actions and updates.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Types.h"

namespace gf {

class Action;
class Renderer;
class TouchListener;
class KeyListener;

class Node : public Object {
public:
    static Node* create();
    ~Node() override;

    // --- hierarchy; a parent holds a reference to each child ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    // Removing with cleanup stops the child's actions and scheduled updates; without cleanup they
    // are kept (and resume when the child is running again).
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Children sorted for drawing: ascending local z-order, ties in the order they were added.
    void sortChildren();

    // --- transform ---
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { setScaleX(s); setScaleY(s); }
    void setScaleX(float s);
    void setScaleY(float s);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // Parent space from this node's space.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    Vec2 convertToNodeSpace(Vec2 world) const { return nodeToWorldTransform().inverse().apply(world); }
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- order and identity ---
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return zOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // --- look ---
    virtual void setVisible(bool v);
    bool isVisible() const { return visible_; }
    virtual void setOpacity(std::uint8_t o);
    std::uint8_t getOpacity() const { return opacity_; }
    // The opacity as drawn: own × the displayed opacity of the parents (opacity cascades).
    std::uint8_t getDisplayedOpacity() const;
    void setColor(Color3B c);
    Color3B getColor() const { return color_; }
    // Whether this node's opacity multiplies into its children's (on by default).
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; changed(); }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // --- life in the running scene ---
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }

    // --- per-frame update ---
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt);
    // For a node with a per-frame update: how many seconds may pass before its update next
    // changes anything that shows or calls out. The default, 0, means every frame.
    virtual double quietFor() const { return 0; }
    // A callback every `interval` seconds (0: every frame) under a key; replaces one of that key.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;

    // Stops actions, updates and scheduled callbacks (what removal with cleanup does).
    virtual void cleanup();

    // --- input ---
    // The node owns its listeners; they are dispatched while the node is in the running scene.
    TouchListener* addTouchListener(Ref<TouchListener> listener);
    KeyListener* addKeyListener(Ref<KeyListener> listener);
    void removeAllListeners();
    const std::vector<Ref<TouchListener>>& touchListeners() const { return touchListeners_; }
    const std::vector<Ref<KeyListener>>& keyListeners() const { return keyListeners_; }

    // --- drawing ---
    // Draws this node alone (not its children); `world` is this node's world transform.
    virtual void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity);
    // Walks the subtree in drawing order: children below zero, the node, then the rest.
    void visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity);

    // True while the node or anything in the scene changes how it looks; the desktop loop reads
    // and clears it to skip redrawing a still frame.
    static bool sceneChanged() { return s_changed; }
    static void markSceneChanged() { s_changed = true; }
    static void clearSceneChanged() { s_changed = false; }

protected:
    Node();
    void changed() { s_changed = true; }

private:
    void detachChild(std::size_t index, bool cleanup);

    static inline bool s_changed = true;
    static inline unsigned s_arrivalCounter = 0;

    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // each retained
    bool childrenSorted_ = true;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    int zOrder_ = 0;
    unsigned arrival_ = 0;
    int tag_ = -1;
    std::string name_;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = true;
    Color3B color_;
    bool running_ = false;
    bool updateScheduled_ = false;

    std::vector<Ref<TouchListener>> touchListeners_;
    std::vector<Ref<KeyListener>> keyListeners_;
};

// Creates a node-derived object through its default constructor and `init()`; autoreleased.
// Returns null when `init` fails.
template <class T>
T* createNode() {
    T* node = new T();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace gf
