// Scene-graph node.
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/ActionManager.h"
#include "engine/core/Scheduler.h"
#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"

namespace gf {

Node::Node() : arrival_(++s_arrivalCounter) {}

Node* Node::create() {
    Node* n = new Node();
    n->autorelease();
    return n;
}

Node::~Node() {
    // Destroying a node always stops what it had scheduled.
    ActionManager::instance().removeAllActionsFromTarget(this);
    Scheduler::instance().unscheduleAll(this);
    for (auto& l : touchListeners_) l->owner = nullptr;
    for (auto& l : keyListeners_) l->owner = nullptr;
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    changed();
}

// --- hierarchy ---

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->tag_ : -1); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->parent_ = this;
    child->zOrder_ = localZOrder;
    child->tag_ = tag;
    child->arrival_ = ++s_arrivalCounter;
    children_.push_back(child);
    childrenSorted_ = false;
    changed();
    if (running_) child->onEnter();
}

void Node::detachChild(std::size_t index, bool cleanup) {
    Node* child = children_[index];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    changed();
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(static_cast<std::size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::sortChildren() {
    if (childrenSorted_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

// --- transform ---

void Node::setPosition(Vec2 p) {
    if (p == position_) return;
    position_ = p;
    changed();
}
void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    changed();
}
void Node::setContentSize(Size s) {
    contentSize_ = s;
    changed();
}
void Node::setScaleX(float s) {
    if (s == scaleX_) return;
    scaleX_ = s;
    changed();
}
void Node::setScaleY(float s) {
    if (s == scaleY_) return;
    scaleY_ = s;
    changed();
}
void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    changed();
}

Affine Node::nodeToParentTransform() const {
    // translate(position) · rotate(clockwise) · scale · translate(-anchor in points)
    float rad = rotation_ * std::numbers::pi_v<float> / 180.0f;
    float cs = rotation_ == 0 ? 1.0f : std::cos(rad);
    float sn = rotation_ == 0 ? 0.0f : std::sin(rad);
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    Affine t;
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    Affine t = nodeToParentTransform();
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}), t.apply({0, contentSize_.height}),
                       t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// --- order, look ---

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    zOrder_ = z;
    if (parent_) parent_->childrenSorted_ = false;
    changed();
}

void Node::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    changed();
}

void Node::setOpacity(std::uint8_t o) {
    if (o == opacity_) return;
    opacity_ = o;
    changed();
}

std::uint8_t Node::getDisplayedOpacity() const {
    unsigned v = opacity_;
    for (const Node* p = parent_; p; p = p->parent_)
        if (p->cascadeOpacity_) v = v * p->opacity_ / 255;
    return static_cast<std::uint8_t>(v);
}

void Node::setColor(Color3B c) {
    if (c == color_) return;
    color_ = c;
    changed();
}

// --- running ---

void Node::onEnter() {
    running_ = true;
    // Copy: a child's onEnter may add or remove siblings.
    auto children = children_;
    for (Node* c : children) {
        Ref<Node> keep(c);
        if (c->parent_ == this && !c->running_) c->onEnter();
    }
}

void Node::onExit() {
    running_ = false;
    auto children = children_;
    for (Node* c : children) {
        Ref<Node> keep(c);
        if (c->parent_ == this && c->running_) c->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    auto children = children_;
    for (Node* c : children) c->cleanup();
}

// --- scheduling ---

void Node::scheduleUpdate() {
    updateScheduled_ = true;
    Scheduler::instance().scheduleUpdate(this);
}
void Node::unscheduleUpdate() {
    updateScheduled_ = false;
    Scheduler::instance().unscheduleUpdate(this);
}
void Node::update(float) {}
void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    Scheduler::instance().schedule(this, std::move(callback), interval, false, key);
}
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    Scheduler::instance().schedule(this, std::move(callback), delay, true, key);
}
void Node::unschedule(const std::string& key) { Scheduler::instance().unschedule(this, key); }
void Node::unscheduleAll() {
    updateScheduled_ = false;
    Scheduler::instance().unscheduleAll(this);
}

// --- actions ---

Action* Node::runAction(Action* action) {
    ActionManager::instance().addAction(action, this);
    return action;
}
void Node::stopAllActions() { ActionManager::instance().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { ActionManager::instance().removeAction(action); }
void Node::stopActionByTag(int tag) { ActionManager::instance().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return ActionManager::instance().getActionByTag(tag, this); }
int Node::getNumberOfRunningActions() const { return ActionManager::instance().numberOfRunningActions(this); }

// --- input ---

TouchListener* Node::addTouchListener(Ref<TouchListener> listener) {
    listener->owner = this;
    touchListeners_.push_back(listener);
    return listener.get();
}

KeyListener* Node::addKeyListener(Ref<KeyListener> listener) {
    listener->owner = this;
    keyListeners_.push_back(listener);
    return listener.get();
}

void Node::removeAllListeners() {
    for (auto& l : touchListeners_) l->owner = nullptr;
    for (auto& l : keyListeners_) l->owner = nullptr;
    touchListeners_.clear();
    keyListeners_.clear();
}

// --- drawing ---

void Node::draw(Renderer&, const Affine&, std::uint8_t) {}

void Node::visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) {
    if (!visible_) return;
    Affine world = parentWorld * nodeToParentTransform();
    auto opacity = static_cast<std::uint8_t>(unsigned(opacity_) * parentOpacity / 255);
    std::uint8_t childOpacity = cascadeOpacity_ ? opacity : parentOpacity;
    sortChildren();
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(renderer, world, childOpacity);
    draw(renderer, world, opacity);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world, childOpacity);
}

}  // namespace gf
