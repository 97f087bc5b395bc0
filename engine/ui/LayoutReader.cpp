// Reading layout files and playing their animations.
#include "engine/ui/LayoutReader.h"

#include "engine/core/Log.h"

namespace gf::ui {

class LayoutAnimation {
public:
    bool playing = false;
};

void AnimationHandle::stop() {
    if (anim_) anim_->playing = false;
}

bool AnimationHandle::isPlaying() const { return anim_ && anim_->playing; }

Widget* LayoutReader::widgetFromJson(const std::string&, const std::string& fileName, std::string& error) {
    error = fileName + ": layout files cannot be read yet";
    return nullptr;
}

Widget* LayoutReader::widgetFromFile(const std::string& file) {
    logPrint(LogPriority::Error, "ui", "%s: layout files cannot be read yet", file.c_str());
    return nullptr;
}

AnimationHandle LayoutReader::playAnimation(const std::string&, const std::string&, Widget*) { return {}; }

}  // namespace gf::ui
