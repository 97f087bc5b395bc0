// Reading layout files (content/README.md, "Layout files") and playing their animations.
#include "engine/ui/LayoutReader.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/actions/Action.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/JsonCheck.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace gf::ui {

namespace {

using json = nlohmann::json;

constexpr int kFormat = 1;
constexpr int kMaxWidgets = 4096;
constexpr int kMaxTreeDepth = 24;
constexpr int kMaxFrames = 60 * 600;  // ten minutes at 60 fps
constexpr double kMaxCoord = 100000;

// One animated property of one widget: its keys in frame order.
template <class T>
struct Channel {
    struct Key {
        int frame;
        T value;
        Easing ease;
    };
    std::vector<Key> keys;
    bool empty() const { return keys.empty(); }
};

struct Track {
    std::string widget;
    Channel<Vec2> position;
    Channel<Vec2> scale;
    Channel<float> rotation;
    Channel<float> opacity;
    Channel<bool> visible;
};

struct AnimationData {
    std::string name;
    int frames = 0;
    std::vector<Track> tracks;
};

struct FileData {
    std::vector<std::shared_ptr<const AnimationData>> animations;
    const AnimationData* find(const std::string& name) const {
        for (const auto& a : animations)
            if (a->name == name) return a.get();
        return nullptr;
    }
    std::shared_ptr<const AnimationData> share(const std::string& name) const {
        for (const auto& a : animations)
            if (a->name == name) return a;
        return nullptr;
    }
};

std::map<std::string, std::shared_ptr<const FileData>>& fileCache() {
    static std::map<std::string, std::shared_ptr<const FileData>> cache;
    return cache;
}

Vec2 mix(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
float mix(float a, float b, float t) { return a + (b - a) * t; }
bool mix(bool a, bool, float) { return a; }

// The value of a channel at a (fractional) frame: held before the first key and after the last.
template <class T>
T sample(const Channel<T>& c, double frame) {
    const auto& k = c.keys;
    if (frame <= k.front().frame) return k.front().value;
    if (frame >= k.back().frame) return k.back().value;
    auto next = std::upper_bound(k.begin(), k.end(), frame,
                                 [](double f, const typename Channel<T>::Key& key) { return f < key.frame; });
    auto prev = next - 1;
    float t = static_cast<float>((frame - prev->frame) / (next->frame - prev->frame));
    return mix(prev->value, next->value, eased(prev->ease, t));
}

// --- building the widget tree ---

class Builder {
public:
    JsonCheck check;
    int widgets = 0;

    Widget* build(const json& j, const std::string& path, int depth) {
        if (depth > kMaxTreeDepth) return fail(path, "widgets nested more than 24 deep");
        if (++widgets > kMaxWidgets) return fail(path, "more than 4096 widgets");
        if (!check.object(j, path,
                          {"type", "name", "tag", "actionTag", "z", "position", "anchor", "size", "scale", "rotation",
                           "visible", "opacity", "color", "touchEnabled", "cascadeOpacity", "background", "clip",
                           "image", "frame", "normal", "pressed", "disabled", "enabled", "title", "fontSize", "text",
                           "textColor", "align", "atlas", "charWidth", "charHeight", "startChar", "children"}))
            return nullptr;
        std::string type, name;
        if (!check.string(j, "type", path, 16, type, true)) return nullptr;
        if (!check.string(j, "name", path, 128, name)) return nullptr;
        std::string where = name.empty() ? path : path + " \"" + name + "\"";

        Widget* w = nullptr;
        if (type == "panel") w = panel(j, where);
        else if (type == "image") w = image(j, where);
        else if (type == "button") w = button(j, where);
        else if (type == "text") w = text(j, where);
        else if (type == "atlas") w = atlas(j, where);
        else return fail(where, "unknown widget type \"" + type + "\" (panel, image, button, text or atlas)");
        if (!w) return nullptr;
        Ref<Widget> keep(w);
        w->setName(name);
        if (!common(j, where, w)) return nullptr;

        auto it = j.find("children");
        if (it != j.end()) {
            if (!it->is_array()) return fail(where, "\"children\" must be an array");
            for (std::size_t i = 0; i < it->size(); ++i) {
                Widget* child = build((*it)[i], where + "/children[" + std::to_string(i) + "]", depth + 1);
                if (!child) return nullptr;
                w->addChild(child, child->getLocalZOrder());
            }
        }
        return w;
    }

private:
    Widget* fail(const std::string& path, const std::string& what) {
        check.fail(path, what);
        return nullptr;
    }

    bool common(const json& j, const std::string& where, Widget* w) {
        int tag = -1, actionTag = 0, z = 0, opacity = 255;
        Vec2 position, anchor = w->getAnchorPoint(), size{-1, -1};
        float sx = 1, sy = 1, rotation = 0;
        bool visible = true, touch = w->isTouchEnabled(), cascade = true;
        Color4B color{255, 255, 255, 255};
        if (!check.integer(j, "tag", where, -2147483647LL - 1, 2147483647LL, tag) ||
            !check.integer(j, "actionTag", where, -2147483647LL - 1, 2147483647LL, actionTag) ||
            !check.integer(j, "z", where, -100000, 100000, z) ||
            !check.vec2(j, "position", where, -kMaxCoord, kMaxCoord, position) ||
            !check.vec2(j, "anchor", where, -100, 100, anchor) ||
            !check.vec2(j, "size", where, 0, kMaxCoord, size) ||
            !check.scale(j, "scale", where, -1000, 1000, sx, sy) ||
            !check.number(j, "rotation", where, -36000, 36000, rotation) ||
            !check.boolean(j, "visible", where, visible) || !check.integer(j, "opacity", where, 0, 255, opacity) ||
            !check.color(j, "color", where, color) || !check.boolean(j, "touchEnabled", where, touch) ||
            !check.boolean(j, "cascadeOpacity", where, cascade))
            return false;
        w->setTag(tag);
        w->setActionTag(actionTag);
        w->setLocalZOrder(z);
        w->setPosition(position);
        w->setAnchorPoint(anchor);
        if (size.x >= 0) {
            if (auto* t = dynamic_cast<Text*>(w))
                t->setTextBox({size.x, size.y});
            else
                w->setContentSize({size.x, size.y});
        }
        w->setScaleX(sx);
        w->setScaleY(sy);
        w->setRotation(rotation);
        w->setVisible(visible);
        w->setOpacity(static_cast<std::uint8_t>(opacity));
        w->setColor({color.r, color.g, color.b});
        w->setCascadeOpacityEnabled(cascade);
        w->setTouchEnabled(touch);
        return true;
    }

    Widget* panel(const json& j, const std::string& where) {
        Layout* p = Layout::create();
        Color4B bg{0, 0, 0, 0};
        bool clip = false;
        if (!check.color(j, "background", where, bg) || !check.boolean(j, "clip", where, clip)) return nullptr;
        if (j.contains("background") && j["background"].size() == 3) bg.a = 255;
        p->setBackgroundColor(bg);
        p->setClippingEnabled(clip);
        p->setAnchorPoint({0, 0});
        return p;
    }

    Widget* image(const json& j, const std::string& where) {
        ImageView* v = ImageView::create();
        std::string picture;
        bool frame = true;
        if (!check.string(j, "image", where, 256, picture, true) || !check.boolean(j, "frame", where, frame))
            return nullptr;
        if (picture.empty()) return fail(where, "\"image\" is empty");
        v->loadTexture(picture, frame);  // a missing picture is the art's problem, not the layout's
        return v;
    }

    Widget* button(const json& j, const std::string& where) {
        Button* b = Button::create();
        std::string normal, pressed, disabled, title;
        bool frame = true, enabled = true;
        float fontSize = 28;
        if (!check.string(j, "normal", where, 256, normal) || !check.string(j, "pressed", where, 256, pressed) ||
            !check.string(j, "disabled", where, 256, disabled) || !check.boolean(j, "frame", where, frame) ||
            !check.boolean(j, "enabled", where, enabled) || !check.string(j, "title", where, 1024, title) ||
            !check.number(j, "fontSize", where, 1, 512, fontSize))
            return nullptr;
        b->loadTextureNormal(normal, frame);
        b->loadTexturePressed(pressed, frame);
        b->loadTextureDisabled(disabled, frame);
        b->setEnabled(enabled);
        b->setTitleText(title);
        b->setTitleFontSize(fontSize);
        return b;
    }

    Widget* text(const json& j, const std::string& where) {
        std::string s, align = "center";
        float fontSize = 24;
        Color4B color{255, 255, 255, 255};
        if (!check.string(j, "text", where, 4096, s) || !check.number(j, "fontSize", where, 1, 512, fontSize) ||
            !check.color(j, "textColor", where, color) || !check.string(j, "align", where, 16, align))
            return nullptr;
        Text* t = Text::create(s, fontSize);
        t->setTextColor(color);
        if (align == "left") t->setAlignment(0);
        else if (align == "center") t->setAlignment(1);
        else if (align == "right") t->setAlignment(2);
        else return fail(where, "\"align\" must be \"left\", \"center\" or \"right\"");
        return t;
    }

    Widget* atlas(const json& j, const std::string& where) {
        std::string file, s, start;
        int cw = 0, ch = 0;
        if (!check.string(j, "atlas", where, 256, file, true) ||
            !check.integer(j, "charWidth", where, 1, 4096, cw, true) ||
            !check.integer(j, "charHeight", where, 1, 4096, ch, true) ||
            !check.string(j, "startChar", where, 4, start, true) || !check.string(j, "text", where, 1024, s))
            return nullptr;
        if (file.empty()) return fail(where, "\"atlas\" is empty");
        if (start.size() != 1) return fail(where, "\"startChar\" must be one character");
        return TextAtlas::create(s, file, cw, ch, start[0]);
    }
};

// --- reading the animations ---

bool readAnimations(JsonCheck& check, const json& doc, Widget* root, FileData& out) {
    auto it = doc.find("animations");
    if (it == doc.end()) return true;
    if (!it->is_array()) return check.fail("", "\"animations\" must be an array");
    if (it->size() > 64) return check.fail("", "more than 64 animations");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& a = (*it)[i];
        std::string path = "animations[" + std::to_string(i) + "]";
        if (!check.object(a, path, {"name", "frames", "tracks"})) return false;
        auto anim = std::make_shared<AnimationData>();
        anim->frames = -1;
        if (!check.string(a, "name", path, 128, anim->name, true) ||
            !check.integer(a, "frames", path, 0, kMaxFrames, anim->frames))
            return false;
        if (anim->name.empty()) return check.fail(path, "\"name\" is empty");
        path += " \"" + anim->name + "\"";
        if (out.find(anim->name)) return check.fail(path, "a second animation of that name");
        auto tracks = a.find("tracks");
        if (tracks == a.end()) return check.fail(path, "missing \"tracks\"");
        if (!tracks->is_array()) return check.fail(path, "\"tracks\" must be an array");
        if (tracks->size() > 256) return check.fail(path, "more than 256 tracks");
        int lastFrame = 0;
        for (std::size_t t = 0; t < tracks->size(); ++t) {
            const json& tj = (*tracks)[t];
            std::string tpath = path + "/tracks[" + std::to_string(t) + "]";
            if (!check.object(tj, tpath, {"widget", "keys"})) return false;
            Track track;
            if (!check.string(tj, "widget", tpath, 128, track.widget, true)) return false;
            if (!Widget::seekByName(root, track.widget))
                return check.fail(tpath, "no widget named \"" + track.widget + "\" in the layout");
            auto keys = tj.find("keys");
            if (keys == tj.end()) return check.fail(tpath, "missing \"keys\"");
            if (!keys->is_array() || keys->empty()) return check.fail(tpath, "\"keys\" must be a non-empty array");
            if (keys->size() > 1000) return check.fail(tpath, "more than 1000 keys");
            int previous = -1;
            for (std::size_t k = 0; k < keys->size(); ++k) {
                const json& kj = (*keys)[k];
                std::string kpath = tpath + "/keys[" + std::to_string(k) + "]";
                if (!check.object(kj, kpath, {"frame", "position", "scale", "rotation", "opacity", "visible", "ease"}))
                    return false;
                int frame = 0;
                Easing ease = Easing::Linear;
                if (!check.integer(kj, "frame", kpath, 0, kMaxFrames, frame, true) || !check.easing(kj, kpath, ease))
                    return false;
                if (frame <= previous) return check.fail(kpath, "key frames must rise");
                previous = frame;
                lastFrame = std::max(lastFrame, frame);
                bool any = false;
                if (kj.contains("position")) {
                    Vec2 p;
                    if (!check.vec2(kj, "position", kpath, -kMaxCoord, kMaxCoord, p)) return false;
                    track.position.keys.push_back({frame, p, ease});
                    any = true;
                }
                if (kj.contains("scale")) {
                    float sx = 1, sy = 1;
                    if (!check.scale(kj, "scale", kpath, -1000, 1000, sx, sy)) return false;
                    track.scale.keys.push_back({frame, {sx, sy}, ease});
                    any = true;
                }
                if (kj.contains("rotation")) {
                    float r = 0;
                    if (!check.number(kj, "rotation", kpath, -36000, 36000, r)) return false;
                    track.rotation.keys.push_back({frame, r, ease});
                    any = true;
                }
                if (kj.contains("opacity")) {
                    int o = 255;
                    if (!check.integer(kj, "opacity", kpath, 0, 255, o)) return false;
                    track.opacity.keys.push_back({frame, static_cast<float>(o), ease});
                    any = true;
                }
                if (kj.contains("visible")) {
                    bool v = true;
                    if (!check.boolean(kj, "visible", kpath, v)) return false;
                    track.visible.keys.push_back({frame, v, Easing::Hold});
                    any = true;
                }
                if (!any) return check.fail(kpath, "a key that sets nothing");
            }
            anim->tracks.push_back(std::move(track));
        }
        if (anim->frames < 0) anim->frames = lastFrame;
        if (anim->frames < lastFrame) return check.fail(path, "\"frames\" is shorter than its last key");
        out.animations.push_back(std::move(anim));
    }
    return true;
}

Widget* readLayout(const std::string& bytes, const std::string& fileName, std::string& error) {
    json doc;
    std::string what;
    if (!JsonCheck::parse(bytes, doc, what)) {
        error = fileName + ": " + what;
        return nullptr;
    }
    Builder b;
    if (!b.check.format(doc, kFormat) ||
        !b.check.object(doc, "", {"format", "designSize", "root", "animations"})) {
        error = fileName + ": " + b.check.error;
        return nullptr;
    }
    Vec2 design;
    if (!b.check.vec2(doc, "designSize", "", 1, kMaxCoord, design)) {
        error = fileName + ": " + b.check.error;
        return nullptr;
    }
    auto root = doc.find("root");
    if (root == doc.end()) {
        error = fileName + ": missing \"root\"";
        return nullptr;
    }
    Widget* w = b.build(*root, "root", 0);
    if (!w) {
        error = fileName + ": " + b.check.error;
        return nullptr;
    }
    auto data = std::make_shared<FileData>();
    if (!readAnimations(b.check, doc, w, *data)) {
        error = fileName + ": " + b.check.error;
        return nullptr;
    }
    fileCache()[fileName] = std::move(data);
    return w;
}

const FileData* cachedOrRead(const std::string& file) {
    auto it = fileCache().find(file);
    if (it == fileCache().end()) {
        if (!LayoutReader::widgetFromFile(file)) return nullptr;
        it = fileCache().find(file);
        if (it == fileCache().end()) return nullptr;
    }
    return it->second.get();
}

}  // namespace

// --- playing ---

// A layout animation playing on a root widget. It runs as an action on the root, so it waits
// while the root is outside the running scene and ends when the root goes. Target widgets are
// looked up by name every frame, so one removed meanwhile is simply skipped.
class LayoutAnimation {
public:
    std::shared_ptr<const AnimationData> data;
    Node* root = nullptr;      // valid while `action` runs
    Action* action = nullptr;  // null once finished or stopped
    std::string file;

    bool playing() const { return action != nullptr; }

    // With less motion, what moves stands at its last key at once and fades in over the first
    // 0.2 s (or the whole animation when shorter); opacity and visibility play as they are.
    static constexpr double kFadeFrames = 12;
    void apply(double frame) const {
        Engine* engine = Engine::get();
        const bool still = engine && engine->reducedMotion();
        const double last = data->frames;
        for (const Track& t : data->tracks) {
            Widget* w = Widget::seekByName(root, t.widget);
            if (!w) continue;
            const bool moves = !t.position.empty() || !t.scale.empty() || !t.rotation.empty();
            if (still && moves) {
                if (!t.position.empty()) w->setPosition(sample(t.position, last));
                if (!t.scale.empty()) {
                    Vec2 s = sample(t.scale, last);
                    w->setScaleX(s.x);
                    w->setScaleY(s.y);
                }
                if (!t.rotation.empty()) w->setRotation(sample(t.rotation, last));
                const double opacity = t.opacity.empty() ? 255.0 : sample(t.opacity, last);
                const double part = std::min(1.0, frame / std::min(kFadeFrames, std::max(last, 1.0)));
                w->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(opacity * part), 0L, 255L)));
                if (!t.visible.empty()) w->setVisible(sample(t.visible, frame));
                continue;
            }
            if (!t.position.empty()) w->setPosition(sample(t.position, frame));
            if (!t.scale.empty()) {
                Vec2 s = sample(t.scale, frame);
                w->setScaleX(s.x);
                w->setScaleY(s.y);
            }
            if (!t.rotation.empty()) w->setRotation(sample(t.rotation, frame));
            if (!t.opacity.empty())
                w->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(sample(t.opacity, frame)), 0L, 255L)));
            if (!t.visible.empty()) w->setVisible(sample(t.visible, frame));
        }
    }
};

namespace {

class LayoutAnimationAction : public ActionInterval {
public:
    explicit LayoutAnimationAction(std::shared_ptr<LayoutAnimation> a)
        : ActionInterval(a->data->frames / 60.0), anim_(std::move(a)) {}
    void update(float t) override {
        if (anim_->root) anim_->apply(static_cast<double>(t) * anim_->data->frames);
    }
    void stop() override {
        anim_->action = nullptr;
        anim_->root = nullptr;
        ActionInterval::stop();
    }

private:
    std::shared_ptr<LayoutAnimation> anim_;
};

// Playing animations, so that playing one again on the same root replaces it.
std::vector<std::weak_ptr<LayoutAnimation>>& playingList() {
    static std::vector<std::weak_ptr<LayoutAnimation>> list;
    return list;
}

}  // namespace

void AnimationHandle::stop() {
    if (!anim_ || !anim_->action || !anim_->root) return;
    Node* root = anim_->root;
    root->stopAction(anim_->action);  // the action's stop clears the handle's state
}

bool AnimationHandle::isPlaying() const { return anim_ && anim_->playing(); }

Widget* LayoutReader::widgetFromJson(const std::string& json, const std::string& fileName, std::string& error) {
    error.clear();
    return readLayout(json, fileName, error);
}

Widget* LayoutReader::widgetFromFile(const std::string& file) {
    std::string error;
    Widget* w = nullptr;
    if (auto bytes = FileSystem::readFile(file)) w = readLayout(*bytes, file, error);
    else error = file + ": file not found";
    if (!w) logContentError("ui", file, error);
    return w;
}

AnimationHandle LayoutReader::playAnimation(const std::string& file, const std::string& animation, Widget* root) {
    if (!root) return {};
    const FileData* f = cachedOrRead(file);
    if (!f) return {};
    auto data = f->share(animation);
    if (!data) {
        logPrint(LogPriority::Warn, "ui", "%s: no layout animation \"%s\"", file.c_str(), animation.c_str());
        return {};
    }
    auto& list = playingList();
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    for (auto& weak : list) {
        auto other = weak.lock();
        if (other && other->root == root && other->data == data) AnimationHandle(other).stop();
    }
    auto anim = std::make_shared<LayoutAnimation>();
    anim->data = data;
    anim->root = root;
    anim->file = file;
    auto* action = new LayoutAnimationAction(anim);
    action->autorelease();
    anim->action = action;
    root->runAction(action);
    anim->apply(0);  // show the first key at once, not a frame late
    list.push_back(anim);
    return AnimationHandle(anim);
}

std::vector<std::string> LayoutReader::animationNames(const std::string& file) {
    std::vector<std::string> names;
    if (const FileData* f = cachedOrRead(file))
        for (const auto& a : f->animations) names.push_back(a->name);
    return names;
}

float LayoutReader::animationDuration(const std::string& file, const std::string& animation) {
    const FileData* f = cachedOrRead(file);
    const AnimationData* a = f ? f->find(animation) : nullptr;
    return a ? static_cast<float>(a->frames / 60.0) : -1.0f;
}

void LayoutReader::clearCache() { fileCache().clear(); }

}  // namespace gf::ui
