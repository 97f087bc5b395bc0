// Runs the actions of every node once per frame; a node outside the running scene waits.
#pragma once

#include <cstdint>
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
    // The seconds until some action of a running target next acts (0: one acts every frame).
    double quietFor() const;

private:
    struct Entry {
        Node* target = nullptr;
        bool alive = true;
        std::vector<Ref<Action>> actions;
        std::vector<std::uint64_t> addedInPass;  // beside `actions`: the update pass that added each
    };
    void dropEntry(Node* target);

    std::unordered_map<const Node*, std::shared_ptr<Entry>> byTarget_;
    // Counts update passes; an action added during a pass takes its first step in the next one,
    // wherever its target stands in the order.
    std::uint64_t pass_ = 0;
    bool updating_ = false;
    std::vector<std::shared_ptr<Entry>> order_;
};

}  // namespace gf
