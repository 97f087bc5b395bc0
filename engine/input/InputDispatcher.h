// Delivers touches and keys to the listeners of the running scene, the node drawn on top first.
#pragma once

#include <map>
#include <vector>

#include "engine/input/Touch.h"

namespace gf {

class Node;

class InputDispatcher {
public:
    // `root` is the running scene. Points are in design units.
    void touchBegan(Node* root, int id, Vec2 point);
    void touchMoved(int id, Vec2 point);
    void touchEnded(int id, Vec2 point);
    void touchCancelled(int id, Vec2 point);
    // Cancels every touch in progress (scene change, going to the background).
    void cancelAll();
    void keyPressed(Node* root, int keyCode);
    void keyReleased(Node* root, int keyCode);

    // The touch listeners of the tree, in dispatch order (the node drawn last first).
    static std::vector<TouchListener*> touchListenersInOrder(Node* root);
    bool hasTouch(int id) const { return active_.count(id) != 0; }

private:
    struct Claim {
        Touch touch;
        std::vector<Ref<TouchListener>> claimers;
    };
    void finish(int id, Vec2 point, bool cancelled);
    void deliverKey(Node* root, int keyCode, bool pressed);
    std::map<int, Claim> active_;
};

}  // namespace gf
