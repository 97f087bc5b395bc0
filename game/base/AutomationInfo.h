// What a screen tells the automation state line beyond what the engine can see: the level
// mode its level and target, the result dialog its mode and final score.
#pragma once

#include <functional>

class AutomationInfo {
public:
    virtual ~AutomationInfo() = default;
    // Calls `put` once for each figure, with the key the state line uses.
    virtual void describe(const std::function<void(const char* key, int value)>& put) const = 0;
};
