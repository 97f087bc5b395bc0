// The points of bursting tiles on their way to the score label: each one a number with a "+"
// before it, children of the board layer, moved a little every frame until it lands on the
// label and its points are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Types.h"

namespace gf {
class Node;
}

// A flying score number on its way to the score label.
struct FlyScore {
    gf::Node* label = nullptr;       // child of the layer
    gf::Node* plusSprite = nullptr;  // the "+" left of the number, child of the layer
    std::int32_t score = 0;
    float startDistance = 0;         // from where it started to the score label
};

class FlyingScores {
public:
    // A number of `points` (none for 0 or less) starting at `from` in `layer`'s space, headed for
    // `target`, its nodes added to `layer`.
    static FlyScore make(gf::Node* layer, gf::Vec2 from, std::int32_t points, gf::Vec2 target);

    void add(const FlyScore& fly) { flying_.push_back(fly); }
    // Moves every number one frame towards `target`; a number that arrives (or has passed above
    // the label) leaves, and then `landed` receives its points.
    void update(float dt, gf::Vec2 target, const std::function<void(std::int32_t points)>& landed);
    // Takes every number off the screen; each one's points go to `landed` (none: they are lost,
    // as the points of an undone burst are).
    void removeAll(const std::function<void(std::int32_t points)>& landed = {});
    // The points of every number still flying (clamped to the 32-bit range).
    std::int32_t points() const;

    bool empty() const { return flying_.empty(); }
    std::size_t size() const { return flying_.size(); }
    const FlyScore& operator[](std::size_t i) const { return flying_[i]; }
    std::vector<FlyScore>::const_iterator begin() const { return flying_.begin(); }
    std::vector<FlyScore>::const_iterator end() const { return flying_.end(); }

private:
    std::vector<FlyScore> flying_;
};
