// Reads layout files (widget trees with named layout animations).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace gf::ui {

class LayoutAnimation;

// A handle of a playing layout animation; stopping it freezes the widgets where they are.
class AnimationHandle {
public:
    AnimationHandle() = default;
    explicit AnimationHandle(std::shared_ptr<LayoutAnimation> a) : anim_(std::move(a)) {}
    void stop();
    bool isPlaying() const;
    explicit operator bool() const { return anim_ != nullptr; }

private:
    std::shared_ptr<LayoutAnimation> anim_;
};

class LayoutReader {
public:
    // The root widget of a layout file, autoreleased; null (with one logged error naming the file
    // and what is wrong) when it cannot be read.
    static Widget* widgetFromFile(const std::string& file);
    static Widget* widgetFromJson(const std::string& json, const std::string& fileName, std::string& error);
    // Plays a named layout animation of the file the root came from, on that root's widgets.
    // An empty handle when there is no such animation.
    static AnimationHandle playAnimation(const std::string& file, const std::string& animation, Widget* root);

    // The layout animations of a file read before (or read now), in file order; empty when the
    // file cannot be read.
    static std::vector<std::string> animationNames(const std::string& file);
    // Length in seconds of a named layout animation of a file; negative when there is none.
    static float animationDuration(const std::string& file, const std::string& animation);
    // Forgets the animations of every file read (tests).
    static void clearCache();
};

}  // namespace gf::ui
