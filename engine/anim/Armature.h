// Keyframed bone animations ("armatures"): the registry of loaded files, and the node that plays them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Easing.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace gf {

// One key of a bone in a movement. Frame numbers are at 60 frames a second.
struct BoneKey {
    int frame = 0;
    Vec2 position;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;      // degrees, clockwise
    std::uint8_t opacity = 255;
    std::string display;     // sprite frame or image shown from this key on ("" keeps the last)
    // How the values move towards the next key.
    Easing easing = Easing::Linear;
};

struct MovementData {
    std::string name;
    int frames = 1;          // length in frames at 60 fps
    bool loop = false;
    int blendFrames = 0;     // blend time from the previous movement, in frames
    std::map<std::string, std::vector<BoneKey>> bones;  // keys per bone name, ascending frame

    // Filled when the armature is registered: per bone index, its keys (null for none); per
    // frame 0..frames, whether the pose differs from the frame before; whether the pose at the
    // end differs from the one at frame 0 (a loop's wrap then shows a change).
    std::vector<const std::vector<BoneKey>*> keysByBone;
    std::vector<bool> changes;
    // Per frame 0..frames, the first frame at or after it whose `changes` is set (frames + 1 for
    // none): a resting tile finds its next change at once.
    std::vector<int> nextChange;
    bool wrapChanges = true;
};

struct BoneData {
    std::string name;
    std::string parent;      // "" for a bone of the root
    std::string display;     // sprite frame (or image) shown by default
    int z = 0;
    Vec2 position;
    BlendMode blend = BlendMode::Normal;
    int parentIndex = -1;    // filled on registration
};

struct ArmatureData {
    std::string name;
    std::vector<BoneData> bones;
    std::map<std::string, MovementData> movements;
    std::vector<int> drawOrder;  // bone indices by ascending z (file order on ties); filled on registration
    const MovementData* movement(const std::string& n) const {
        auto it = movements.find(n);
        return it == movements.end() ? nullptr : &it->second;
    }
};

// The pose of one bone at one moment, relative to its rest position.
struct BonePose {
    Vec2 position;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;   // degrees, clockwise
    float opacity = 255;
    const std::string* display = nullptr;  // null: the bone's default
};

// Holds every armature registered by file (or directly, for tests) for the life of the process.
// An armature node keeps the data it was made from alive, so registering a name again never
// pulls data from under a node.
class ArmatureDataManager {
public:
    static ArmatureDataManager& instance();
    // Loads an armature file at once and registers the armatures it holds. False, with one
    // logged error naming the file and what is wrong, when it cannot. A file registered before
    // is not read again.
    bool addArmatureFileInfo(const std::string& file);
    bool addArmatureFileInfo(const std::string& file, std::string& error);
    // Reads the armatures of a file's bytes (see content/README.md). False, with `error` naming
    // the file and what is wrong.
    static bool parseArmatureFile(const std::string& bytes, const std::string& fileName,
                                  std::vector<ArmatureData>& out, std::string& error);
    // Registers one armature (replacing one of that name). Bones whose parent is unknown or
    // declared later are treated as bones of the root.
    void addArmatureData(const ArmatureData& data);
    const ArmatureData* getArmatureData(const std::string& name) const;
    std::shared_ptr<const ArmatureData> findArmatureData(const std::string& name) const;
    void clear();

private:
    std::map<std::string, std::shared_ptr<ArmatureData>> armatures_;
    std::vector<std::string> files_;  // files registered
};

class SpriteFrame;

enum class MovementEventType { Start, Complete, LoopComplete };

class Armature;

// Plays the movements of one armature.
class ArmatureAnimation {
public:
    using EventHandler = std::function<void(Armature*, MovementEventType, const std::string& movement)>;

    explicit ArmatureAnimation(Armature* owner) : owner_(owner) {}
    // Plays a movement by name with the file's blend time and loop flag (or the given ones:
    // blendFrames ≥ 0, loop 0 or 1). An unknown name changes nothing.
    void play(const std::string& movement, int blendFrames = -1, int loop = -1);
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPlaying() const { return current_ != nullptr && !finished_ && !paused_; }
    // Seconds until the movement next shows something new or tells its handler anything.
    double quietFor() const;
    bool isComplete() const { return finished_; }
    const std::string& getCurrentMovementID() const { return currentName_; }
    bool hasMovement(const std::string& name) const;
    int getCurrentFrame() const { return static_cast<int>(frame_); }
    void setSpeedScale(float s) { speed_ = s; }
    void setMovementEventCallFunc(EventHandler handler) { handler_ = std::move(handler); }
    // Advances by dt seconds, reporting start, completion and loop completion to the handler.
    void update(float dt);
    // The pose of every bone (by bone index) as it is shown now, blending included.
    void currentPose(std::vector<BonePose>& out) const;

private:
    friend class Armature;
    Armature* owner_;
    const MovementData* current_ = nullptr;
    std::string currentName_;
    double frame_ = 0;
    bool finished_ = false;
    bool paused_ = false;
    bool startPending_ = false;
    int loopOverride_ = -1;
    float speed_ = 1;
    EventHandler handler_;
    // Blending from the pose shown when the movement changed, over `blendLength_` frames.
    std::vector<BonePose> blendFrom_;
    double blendLength_ = 0;
};

// A node showing an armature. It advances its animation once per frame by itself while it is in
// the running scene (its update is scheduled on entering).
class Armature : public Node {
public:
    // Null when no armature of that name is registered.
    static Armature* create(const std::string& name);
    virtual bool init(const std::string& name);
    ArmatureAnimation* getAnimation() { return animation_.get(); }
    const ArmatureData* getArmatureData() const { return data_; }
    const std::string& getArmatureName() const { return armatureName_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    double quietFor() const override;
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    Armature();

private:
    friend class ArmatureAnimation;
    const ArmatureData* data_ = nullptr;
    std::shared_ptr<const ArmatureData> dataRef_;  // keeps data_ alive
    std::string armatureName_;
    std::unique_ptr<ArmatureAnimation> animation_;
    // Per bone, the sprite frame its display name was last found to be, while the sprite
    // frames stay as they were: a bone's name is not looked up again every frame.
    struct FoundFrame {
        const std::string* name = nullptr;
        SpriteFrame* frame = nullptr;
    };
    std::vector<FoundFrame> found_;
    std::uint64_t foundGeneration_ = 0;
};

}  // namespace gf
