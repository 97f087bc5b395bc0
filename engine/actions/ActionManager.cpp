// Action manager keyed by target node.
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace gf {

ActionManager& ActionManager::instance() {
    static ActionManager m;
    return m;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    auto it = byTarget_.find(target);
    std::shared_ptr<Entry> e;
    if (it == byTarget_.end()) {
        e = std::make_shared<Entry>();
        e->target = target;
        byTarget_[target] = e;
        order_.push_back(e);
    } else {
        e = it->second;
    }
    e->actions.emplace_back(action);
    e->addedInPass.push_back(updating_ ? pass_ : 0);
    action->startWithTarget(target);
}

void ActionManager::dropEntry(Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    it->second->alive = false;
    byTarget_.erase(it);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    std::shared_ptr<Entry> e = it->second;
    dropEntry(target);
    auto actions = std::move(e->actions);
    e->actions.clear();
    e->addedInPass.clear();
    for (auto& a : actions) a->stop();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Node* target = action->getTarget();
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    auto& list = it->second->actions;
    auto pos = std::find(list.begin(), list.end(), action);
    if (pos == list.end()) return;
    Ref<Action> keep = *pos;
    auto& passes = it->second->addedInPass;
    passes.erase(passes.begin() + (pos - list.begin()));
    list.erase(pos);
    keep->stop();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return nullptr;
    for (const auto& a : it->second->actions)
        if (a->getTag() == tag) return a.get();
    return nullptr;
}

int ActionManager::numberOfRunningActions(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : static_cast<int>(it->second->actions.size());
}

double ActionManager::quietFor() const {
    double quiet = kQuietForever;
    for (const auto& e : order_) {
        if (!e->alive || e->actions.empty() || !e->target->isRunning()) continue;
        for (const auto& a : e->actions) {
            quiet = std::min(quiet, a->quietFor());
            if (quiet <= 0) return 0;
        }
    }
    return quiet;
}

void ActionManager::update(float dt) {
    std::erase_if(order_, [](const auto& e) { return !e->alive; });
    ++pass_;
    updating_ = true;
    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count && i < order_.size(); ++i) {
        std::shared_ptr<Entry> e = order_[i];
        if (!e->alive || e->actions.empty() || !e->target->isRunning()) continue;
        Ref<Node> keep(e->target);  // an action may remove its target from the scene
        auto actions = e->actions;  // actions may be added or removed while stepping
        for (auto& a : actions) {
            if (!e->alive) break;
            auto& live = e->actions;
            auto pos = std::find(live.begin(), live.end(), a);
            if (pos == live.end()) continue;
            if (e->addedInPass[static_cast<std::size_t>(pos - live.begin())] == pass_) continue;
            a->step(dt);
            if (!e->alive) break;
            if (a->isDone()) {
                pos = std::find(live.begin(), live.end(), a);
                if (pos != live.end()) {
                    e->addedInPass.erase(e->addedInPass.begin() + (pos - live.begin()));
                    live.erase(pos);
                    a->stop();
                }
            }
        }
    }
    updating_ = false;
    // Entries with no actions left are kept until the node goes; they are cheap.
}

}  // namespace gf
