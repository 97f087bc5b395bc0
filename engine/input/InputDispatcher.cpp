// Touch and key dispatch by scene-graph priority.
#include "engine/input/InputDispatcher.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace gf {

namespace {
// Drawing order: children with negative z first, then the node, then the rest.
template <class F>
void visitInDrawOrder(Node* node, F&& f) {
    node->sortChildren();
    const auto children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visitInDrawOrder(children[i], f);
    f(node);
    for (; i < children.size(); ++i) visitInDrawOrder(children[i], f);
}
}  // namespace

std::vector<TouchListener*> InputDispatcher::touchListenersInOrder(Node* root) {
    std::vector<TouchListener*> out;
    if (!root) return out;
    visitInDrawOrder(root, [&](Node* n) {
        for (const auto& l : n->touchListeners()) out.push_back(l.get());
    });
    std::reverse(out.begin(), out.end());  // last drawn listens first
    return out;
}

void InputDispatcher::touchBegan(Node* root, int id, Vec2 point) {
    if (active_.count(id)) finish(id, point, true);
    Claim claim;
    claim.touch.id = id;
    claim.touch.location = claim.touch.previousLocation = claim.touch.startLocation = point;
    std::vector<Ref<TouchListener>> listeners;
    for (TouchListener* l : touchListenersInOrder(root)) listeners.emplace_back(l);
    for (auto& l : listeners) {
        if (!l->enabled || !l->owner || !l->owner->isRunning() || !l->onTouchBegan) continue;
        Touch t = claim.touch;
        if (l->onTouchBegan(t)) {
            claim.claimers.push_back(l);
            if (l->swallowTouches) break;
        }
    }
    if (!claim.claimers.empty()) active_[id] = std::move(claim);
}

void InputDispatcher::touchMoved(int id, Vec2 point) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = point;
    auto claimers = it->second.claimers;
    Touch t = it->second.touch;
    for (auto& l : claimers)
        if (l->owner && l->onTouchMoved) l->onTouchMoved(t);
}

void InputDispatcher::finish(int id, Vec2 point, bool cancelled) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Claim claim = std::move(it->second);
    active_.erase(it);
    claim.touch.previousLocation = claim.touch.location;
    claim.touch.location = point;
    for (auto& l : claim.claimers) {
        if (!l->owner) continue;
        Touch t = claim.touch;
        if (cancelled) {
            if (l->onTouchCancelled) l->onTouchCancelled(t);
        } else if (l->onTouchEnded) {
            l->onTouchEnded(t);
        }
    }
}

void InputDispatcher::touchEnded(int id, Vec2 point) { finish(id, point, false); }
void InputDispatcher::touchCancelled(int id, Vec2 point) { finish(id, point, true); }

void InputDispatcher::cancelAll() {
    std::vector<std::pair<int, Vec2>> ids;
    for (auto& [id, c] : active_) ids.emplace_back(id, c.touch.location);
    for (auto& [id, p] : ids) finish(id, p, true);
}

void InputDispatcher::deliverKey(Node* root, int keyCode, bool pressed) {
    if (!root) return;
    std::vector<Ref<KeyListener>> listeners;
    visitInDrawOrder(root, [&](Node* n) {
        for (const auto& l : n->keyListeners()) listeners.push_back(l);
    });
    std::reverse(listeners.begin(), listeners.end());
    for (auto& l : listeners) {
        if (!l->enabled || !l->owner || !l->owner->isRunning()) continue;
        auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        // Asked first: the handler may remove the node that answers (a dialog closing itself).
        const bool swallowed = l->swallowKey && l->swallowKey(keyCode);
        if (handler) handler(keyCode);
        if (swallowed) break;
    }
}

void InputDispatcher::keyPressed(Node* root, int keyCode) { deliverKey(root, keyCode, true); }
void InputDispatcher::keyReleased(Node* root, int keyCode) { deliverKey(root, keyCode, false); }

}  // namespace gf
