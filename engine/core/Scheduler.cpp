// Scheduler of node updates and timed callbacks.
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace gf {

Scheduler& Scheduler::instance() {
    static Scheduler s;
    return s;
}

std::shared_ptr<Scheduler::Entry> Scheduler::entryFor(Node* node) {
    auto it = byNode_.find(node);
    if (it != byNode_.end()) return it->second;
    auto e = std::make_shared<Entry>();
    e->node = node;
    byNode_[node] = e;
    order_.push_back(e);
    return e;
}

void Scheduler::dropIfEmpty(Node* node) {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    auto& e = it->second;
    if (!e->update && e->timers.empty()) {
        e->alive = false;
        byNode_.erase(it);
    }
}

void Scheduler::scheduleUpdate(Node* node) { entryFor(node)->update = true; }

void Scheduler::unscheduleUpdate(Node* node) {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    it->second->update = false;
    dropIfEmpty(node);
}

void Scheduler::schedule(Node* node, std::function<void(float)> callback, float interval, bool once,
                         const std::string& key) {
    auto e = entryFor(node);
    for (auto& t : e->timers) t->alive = t->alive && t->key != key;
    std::erase_if(e->timers, [](const auto& t) { return !t->alive; });
    auto t = std::make_shared<Timer>();
    t->key = key;
    t->callback = std::move(callback);
    t->interval = interval;
    t->once = once;
    e->timers.push_back(std::move(t));
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    auto& timers = it->second->timers;
    for (auto& t : timers)
        if (t->key == key) t->alive = false;
    std::erase_if(timers, [](const auto& t) { return !t->alive; });
    dropIfEmpty(node);
}

void Scheduler::unscheduleAll(Node* node) {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    it->second->alive = false;
    for (auto& t : it->second->timers) t->alive = false;
    byNode_.erase(it);
}

double Scheduler::quietFor() const {
    double quiet = kQuietForever;
    for (const auto& e : order_) {
        if (!e->alive || !e->node->isRunning()) continue;
        for (const auto& t : e->timers)
            if (t->alive) quiet = std::min(quiet, std::max(0.0, t->interval - t->elapsed));
        if (e->update) quiet = std::min(quiet, e->node->quietFor());
        if (quiet <= 0) return 0;
    }
    return quiet;
}

void Scheduler::tick(float dt) {
    std::erase_if(order_, [](const auto& e) { return !e->alive; });
    const std::size_t count = order_.size();
    // Timed callbacks first.
    // Entries leave `order_` only at the start of a tick, so they outlive the loops below even
    // when callbacks schedule more (and the vector moves).
    for (std::size_t i = 0; i < count && i < order_.size(); ++i) {
        Entry* e = order_[i].get();
        if (!e->alive || e->timers.empty() || !e->node->isRunning()) continue;
        Ref<Node> keep(e->node);
        auto timers = e->timers;  // callbacks may add or remove timers
        for (auto& t : timers) {
            if (!t->alive || !e->alive) continue;
            t->elapsed += dt;
            if (t->elapsed + 1e-9 < t->interval) continue;
            float passed = static_cast<float>(t->elapsed);
            t->elapsed = t->interval > 0 ? t->elapsed - t->interval : 0;
            if (t->once) {
                t->alive = false;
                std::erase_if(e->timers, [](const auto& x) { return !x->alive; });
            }
            t->callback(passed);
        }
        if (e->alive) dropIfEmpty(e->node);
    }
    for (std::size_t i = 0; i < count && i < order_.size(); ++i) {
        Entry* e = order_[i].get();
        if (!e->alive || !e->update || !e->node->isRunning()) continue;
        Ref<Node> keep(e->node);
        e->node->update(dt);
    }
}

}  // namespace gf
