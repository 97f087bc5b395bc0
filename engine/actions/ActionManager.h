// Runs the actions of every node once per frame; a node outside the running scene waits.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/actions/Action.h"

namespace gf {

class Node;

class ActionManager {
public:
    static ActionManager& instance();

    void addAction(Action* action, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    int numberOfRunningActions(const Node* target) const;

    // Steps every action of every running target, in the order the targets first got one.
    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;
        bool alive = true;
        std::vector<Ref<Action>> actions;
    };
    void dropEntry(Node* target);

    std::unordered_map<const Node*, std::shared_ptr<Entry>> byTarget_;
    std::vector<std::shared_ptr<Entry>> order_;
};

}  // namespace gf
