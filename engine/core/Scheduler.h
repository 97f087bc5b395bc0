// Per-frame updates and timed callbacks of nodes. Only nodes in the running scene are called.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gf {

class Node;

class Scheduler {
public:
    static Scheduler& instance();

    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    void schedule(Node* node, std::function<void(float)> callback, float interval, bool once, const std::string& key);
    void unschedule(Node* node, const std::string& key);
    // Everything of this node: its update and its callbacks.
    void unscheduleAll(Node* node);

    // Runs one frame: timed callbacks, then updates, each in the order they were scheduled.
    // Entries added during the frame run from the next frame on.
    void tick(float dt);
    // The seconds until a timed callback is due or a node's update next changes anything (as
    // the node's `quietFor` tells); 0 when something runs on every frame.
    double quietFor() const;

    std::size_t entryCount() const { return byNode_.size(); }

private:
    struct Timer {
        std::string key;
        std::function<void(float)> callback;
        float interval = 0;
        double elapsed = 0;
        bool once = false;
        bool alive = true;
    };
    struct Entry {
        Node* node = nullptr;
        bool alive = true;
        bool update = false;
        std::vector<std::shared_ptr<Timer>> timers;
    };
    std::shared_ptr<Entry> entryFor(Node* node);
    void dropIfEmpty(Node* node);

    std::unordered_map<const Node*, std::shared_ptr<Entry>> byNode_;
    std::vector<std::shared_ptr<Entry>> order_;
};

}  // namespace gf
