// Armatures: registering files, movement events, key interpolation, blending, drawing and the
// promise that a resting armature asks for no redraw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "tests/support/Harness.h"

namespace gf {
namespace {

// Describes one small armature in JSON and plays its movements against expected poses, events,
// redraw requests and drawn quads. The fixture parses this text, registers the result with the
// shared data manager and puts a "hero" made from it into a running scene, where a callback
// records its movement events. Tests either step whole engine frames or call the animation's
// update directly for exact times; movement frames count at 60 a second. After play, a first
// update(0) starts the movement, and later updates move it on from frame 0.
const char* kFile = R"({"format": 1, "armatures": [{"name": "hero",
  "bones": [
    {"name": "root", "position": [10, 0]},
    {"name": "arm", "parent": "root", "display": "arm.png", "position": [0, 20], "z": 2},
    {"name": "glow", "display": "glow.png", "blend": "additive", "z": 1}],
  "movements": [
    {"name": "once", "frames": 30, "bones": {
      "root": [{"frame": 0, "position": [0, 0]}, {"frame": 30, "position": [30, 0]}]}},
    {"name": "spin", "frames": 20, "loop": true, "bones": {
      "arm": [{"frame": 0, "rotation": 0}, {"frame": 20, "rotation": 360}]}},
    {"name": "still", "frames": 40, "loop": true, "blend": 10, "bones": {
      "root": [{"frame": 0, "position": [100, 0], "scale": 2}],
      "glow": [{"frame": 0, "opacity": 0}, {"frame": 20, "opacity": 0, "ease": "hold"},
               {"frame": 30, "opacity": 255, "display": "glow2.png"}, {"frame": 40, "opacity": 255}]}},
    {"name": "hidden", "frames": 30, "loop": true, "bones": {
      "glow": [{"frame": 0, "opacity": 0, "scale": 0.3}, {"frame": 10, "opacity": 0, "scale": 0.8, "rotation": 90},
               {"frame": 20, "opacity": 0, "display": "glow2.png", "ease": "hold"}, {"frame": 30, "opacity": 0, "rotation": 0}]}},
    {"name": "hiddenParent", "frames": 30, "loop": true, "bones": {
      "root": [{"frame": 0, "opacity": 0}, {"frame": 10, "opacity": 0, "position": [40, 0]}, {"frame": 30, "opacity": 0}]}},
    {"name": "eased", "frames": 10, "bones": {
      "root": [{"frame": 0, "position": [0, 0], "ease": "sineIn"}, {"frame": 10, "position": [100, 0]}]}}]}]})";

class ArmatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is one instance shared by all tests of the process, so leftovers of an
        // earlier test are dropped before this one registers its data.
        ArmatureDataManager::instance().clear();
        std::vector<ArmatureData> list;
        std::string error;
        ASSERT_TRUE(ArmatureDataManager::parseArmatureFile(kFile, "hero.ExportJson", list, error)) << error;
        for (const auto& a : list) ArmatureDataManager::instance().addArmatureData(a);
        scene = Scene::create();
        h.engine.runWithScene(scene);
        // Must follow the registration: create gives null for a name the manager does not know.
        hero = Armature::create("hero");
        ASSERT_NE(hero, nullptr);
        hero->getAnimation()->setMovementEventCallFunc(
            [this](Armature* a, MovementEventType type, const std::string& name) {
                EXPECT_EQ(a, hero);
                events.emplace_back(type, name);
            });
        scene->addChild(hero);
    }
    void TearDown() override {
        AutoreleasePool::drain();
        ArmatureDataManager::instance().clear();
    }
    int count(MovementEventType type) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.first == type; }));
    }
    // Bones are numbered in file order: 0 is root, 1 arm, 2 glow; another index throws. The pose
    // holds the keys' offset without the bone's own position, so root at its last "once" key reads
    // 30, not 40.
    BonePose pose(std::size_t bone) {
        std::vector<BonePose> p;
        hero->getAnimation()->currentPose(p);
        return p.at(bone);
    }

    test::Harness h;
    Scene* scene = nullptr;
    Armature* hero = nullptr;
    std::vector<std::pair<MovementEventType, std::string>> events;
};

// The movement lasts 30 frames. It is still running after 29 and over after 31, the spare frame
// leaving room for the start; 120 more frames must not report the end again.
TEST_F(ArmatureTest, AOneShotMovementCompletesOnce) {
    hero->getAnimation()->play("once");
    h.frames(29);
    EXPECT_EQ(count(MovementEventType::Start), 1);
    EXPECT_EQ(count(MovementEventType::Complete), 0);
    h.frames(2);
    EXPECT_EQ(count(MovementEventType::Complete), 1);
    h.frames(120);
    EXPECT_EQ(count(MovementEventType::Complete), 1);
    EXPECT_EQ(count(MovementEventType::LoopComplete), 0);
    EXPECT_TRUE(hero->getAnimation()->isComplete());
    EXPECT_FLOAT_EQ(pose(0).position.x, 30);  // rests on its last key
}

TEST_F(ArmatureTest, ALoopingMovementReportsEveryLoop) {
    hero->getAnimation()->play("spin");
    // One frame for the start, then five rounds of 20.
    h.frames(1 + 20 * 5);
    EXPECT_EQ(count(MovementEventType::LoopComplete), 5);
    EXPECT_EQ(count(MovementEventType::Complete), 0);
    // The file's loop flag can be overridden.
    events.clear();
    // A last argument of 0 turns the file's loop off: 60 frames could hold three rounds, yet a
    // single Complete is reported.
    hero->getAnimation()->play("spin", -1, 0);
    h.frames(60);
    EXPECT_EQ(count(MovementEventType::Complete), 1);
    EXPECT_EQ(count(MovementEventType::LoopComplete), 0);
}

TEST_F(ArmatureTest, KeysInterpolateWithTheirEase) {
    auto* anim = hero->getAnimation();
    anim->play("once");
    anim->update(0);      // start
    anim->update(0.25f);  // frame 15
    EXPECT_NEAR(pose(0).position.x, 15, 1e-3);
    anim->play("eased");
    anim->update(0);
    anim->update(5.0f / 60);  // half way, eased in: 1 - cos(45°)
    EXPECT_NEAR(pose(0).position.x, 100 * (1 - std::cos(3.14159265f / 4)), 0.01);
    // The 0 skips this movement's own 10-frame blend, so the keys' values show from the start.
    anim->play("still", 0);
    anim->update(0);
    // Frame 25 lies midway between opacity 0 at frame 20 and 255 at frame 30. A linear ease would
    // give 127.5; "hold" keeps 0 until the next key. No key up to here names a picture, hence the
    // null display.
    anim->update(25.0f / 60);  // within the held stretch
    EXPECT_FLOAT_EQ(pose(2).opacity, 0);
    EXPECT_EQ(pose(2).display, nullptr);
    // Now at frame 31, where both neighbouring keys have opacity 255.
    anim->update(6.0f / 60);  // past frame 30: the jump and the new picture
    EXPECT_FLOAT_EQ(pose(2).opacity, 255);
    ASSERT_NE(pose(2).display, nullptr);
    EXPECT_EQ(*pose(2).display, "glow2.png");
}

// Five of the ten blend frames bring root half way from the pose last shown to the new one: x from
// 30 to 100 gives 65, scale from 1 to 2 gives 1.5. A jump to the new keys would show 100 and 2 at
// once.
TEST_F(ArmatureTest, ChangingMovementBlendsFromThePoseShown) {
    auto* anim = hero->getAnimation();
    anim->play("once");
    anim->update(0);
    anim->update(0.5f);  // root at x = 30
    anim->play("still");  // blend of 10 frames to x = 100, scale 2
    anim->update(0);
    anim->update(5.0f / 60);
    EXPECT_NEAR(pose(0).position.x, 65, 1e-3);
    EXPECT_NEAR(pose(0).scaleX, 1.5, 1e-3);
    anim->update(5.0f / 60);
    EXPECT_NEAR(pose(0).position.x, 100, 1e-3);
}

TEST_F(ArmatureTest, ARestingArmatureAsksForNoRedraw) {
    auto* anim = hero->getAnimation();
    anim->play("still", 0);
    h.frames(2);
    for (int f = 2; f < 20; ++f) {
        // The changed flag is shared by all nodes and stays set until cleared, so it is reset
        // before each update to blame the right frame.
        Node::clearSceneChanged();
        anim->update(1.0f / 60);
        EXPECT_FALSE(Node::sceneChanged()) << "frame " << f;
    }
    bool changed = false;
    // These updates cross frame 30, where the glow jumps to full opacity and gets another picture.
    // Only one of them needs to report a change, so the exact frame is left open.
    for (int f = 20; f < 32; ++f) {
        Node::clearSceneChanged();
        anim->update(1.0f / 60);
        changed = changed || Node::sceneChanged();
    }
    EXPECT_TRUE(changed);
    anim->play("spin", 0);
    anim->update(0);
    // Cleared after the start, so that the switch of movement does not count and only the arm's
    // turn, 18° a frame, can set the flag.
    Node::clearSceneChanged();
    anim->update(1.0f / 60);
    EXPECT_TRUE(Node::sceneChanged());
}

TEST_F(ArmatureTest, ChangesOfATransparentBoneWithoutChildrenAskForNoRedraw) {
    auto* anim = hero->getAnimation();
    // The glow turns, grows and changes its picture, always at opacity 0, and wraps around.
    anim->play("hidden", 0);
    h.frames(2);
    // The 93 updates carry the 30-frame loop round three times, so the jump from the last key back
    // to the first is covered as well.
    for (int f = 2; f < 95; ++f) {
        Node::clearSceneChanged();
        anim->update(1.0f / 60);
        EXPECT_FALSE(Node::sceneChanged()) << "frame " << f;
    }
    // A transparent bone that carries a visible child moves the child: that is drawn.
    anim->play("hiddenParent", 0);
    anim->update(0);
    bool changed = false;
    // Root slides 40 units in these ten frames, 4 a frame, and takes the arm with it although root
    // itself has opacity 0.
    for (int f = 0; f < 10; ++f) {
        Node::clearSceneChanged();
        anim->update(1.0f / 60);
        changed = changed || Node::sceneChanged();
    }
    EXPECT_TRUE(changed);
}

struct Quad {
    std::string texture;
    Affine world;
    Size size;
    Color4B tint;
    BlendMode blend;
};

// Stands in for a real renderer and keeps the texture calls in the order they arrive, which lets a
// test check the drawing order. Rectangles and overlays are ignored.
class RecordingRenderer : public Renderer {
public:
    void drawTexture(const Texture& t, const Rect&, const Affine& world, Size size, Color4B tint,
                     BlendMode blend) override {
        quads.push_back({t.name(), world, size, tint, blend});
    }
    void drawRect(const Affine&, Size, Color4B) override {}
    void drawOverlay(Color4B) override {}
    std::vector<Quad> quads;
};

TEST_F(ArmatureTest, DrawsEachBonePictureWithItsParentsTransformInZOrder) {
    auto tex = makeRef<Texture>("bones.png", "", 64, 64);
    for (const char* f : {"arm.png", "glow.png", "glow2.png"}) {
        auto* frame = new SpriteFrame(tex.get(), Rect(0, 0, 8, 4));
        SpriteFrameCache::instance().addSpriteFrame(frame, f);
        // Gives up the test's own reference; the cache holds the frame for the drawing below.
        frame->release();
    }
    auto* anim = hero->getAnimation();
    anim->play("spin", 0);
    anim->update(0);
    // A quarter of the 20-frame turn: 5 / 20 × 360° is 90°.
    anim->update(5.0f / 60);  // arm turned 90° clockwise
    hero->setPosition({200, 300});
    RecordingRenderer r;
    hero->draw(r, hero->nodeToWorldTransform(), 255);
    // Two quads for three bones, as root has no picture. The glow comes after the arm in the file
    // but is drawn first, because its z is lower.
    ASSERT_EQ(r.quads.size(), 2u);
    EXPECT_EQ(r.quads[0].blend, BlendMode::Additive);  // glow, z 1, under the arm
    EXPECT_EQ(r.quads[1].blend, BlendMode::Normal);
    // The arm's centre: the armature at (200, 300), the root bone at (10, 0), the arm 20 above it.
    Vec2 centre = r.quads[1].world.apply({4, 2});
    // 200 + 10 across and 300 + 20 up; turning about its own centre leaves the arm's centre in
    // place.
    EXPECT_NEAR(centre.x, 210, 1e-3);
    EXPECT_NEAR(centre.y, 320, 1e-3);
    // Turned clockwise by 90°: the picture's +x now points down.
    Vec2 right = r.quads[1].world.apply({5, 2}) - centre;
    EXPECT_NEAR(right.x, 0, 1e-3);
    EXPECT_NEAR(right.y, -1, 1e-3);
    r.quads.clear();
    // At opacity 0 the armature must issue no texture call at all, not transparent ones.
    hero->draw(r, hero->nodeToWorldTransform(), 0);
    EXPECT_TRUE(r.quads.empty());
    // The frame cache outlives the test, so its entries are removed here by hand.
    SpriteFrameCache::instance().clear();
}

TEST_F(ArmatureTest, FilesRegisterOnceAndNodesKeepTheirData) {
    // The process id keeps test processes that run side by side out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("gf_armature_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "res");
    std::ofstream(dir / "res" / "hero.ExportJson") << kFile;
    std::ofstream(dir / "res" / "broken.ExportJson") << "{\"format\": 1";
    FileSystem::setResourceRoot(dir.string());
    FileSystem::setSearchPaths({"res"});
    auto& m = ArmatureDataManager::instance();
    std::string error;
    EXPECT_TRUE(m.addArmatureFileInfo("hero.ExportJson", error)) << error;
    const ArmatureData* first = m.getArmatureData("hero");
    EXPECT_TRUE(m.addArmatureFileInfo("hero.ExportJson", error));
    // The same address shows that the second call kept the registered data instead of replacing
    // it.
    EXPECT_EQ(m.getArmatureData("hero"), first);  // not read again
    EXPECT_FALSE(m.addArmatureFileInfo("broken.ExportJson", error));
    // Only the beginning is compared, since the parser's own wording follows it.
    EXPECT_EQ(error.rfind("broken.ExportJson: not valid JSON", 0), 0u) << error;
    EXPECT_FALSE(m.addArmatureFileInfo("absent.ExportJson", error));
    EXPECT_EQ(error, "absent.ExportJson: file not found");

    Armature* kept = Armature::create("hero");
    scene->addChild(kept);
    m.clear();  // the node still plays from the data it was made from
    kept->getAnimation()->play("spin");
    // More than one 20-frame round, so the node has to read its keys again after the manager was
    // emptied.
    h.frames(30);
    EXPECT_EQ(kept->getAnimation()->getCurrentMovementID(), "spin");
    EXPECT_EQ(Armature::create("hero"), nullptr);
    std::filesystem::remove_all(dir);
    // The search paths are global to the process and must not point later tests at the deleted
    // folder.
    FileSystem::setSearchPaths({});
}

}  // namespace
}  // namespace gf
