// Every content file the game asks for loads through the real loaders from the build's res/
// folders and holds every widget, animation and movement the game looks up by name.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/LayoutReader.h"
#include "tests/support/Harness.h"

namespace {

using namespace gf;

// What a looked-up widget must be for the code that uses it.
enum class Kind { Any, Button, Label, Image };

struct WidgetNeed {
    const char* path;  // a name, or "cell/name" for a name inside a named widget
    Kind kind;
};

struct LayoutNeed {
    const char* file;
    std::vector<WidgetNeed> widgets;
    std::vector<const char*> animations;
};

struct MovementNeed {
    const char* name;
    bool loops;  // the game waits for a one-shot movement to complete
};

struct ArmatureNeed {
    const char* file;
    const char* armature;
    std::vector<MovementNeed> movements;
};

// Everything the game loads by name.
const std::vector<LayoutNeed> kLayouts = {
    {"percent.json", {{"curpercent", Kind::Label}}, {}},
    {"login.ExportJson",
     {{"middle", Kind::Any}, {"middle_top_left", Kind::Any}, {"middle_top_right", Kind::Any},
      {"curcoincount", Kind::Label}, {"middle/btnclassic", Kind::Button}, {"middle/btncasual", Kind::Button},
      {"middle/btnsurvival", Kind::Button}, {"btnsound", Kind::Button}, {"btnmusic", Kind::Button},
      {"btnfbleader", Kind::Button}, {"btnleaderboard", Kind::Button}},
     {}},
    {"playscene.ExportJson",
     {{"middle", Kind::Any}, {"middle_left", Kind::Any}, {"middle_left_bottom", Kind::Any}, {"middle_right", Kind::Any},
      {"item1nowcount", Kind::Any}, {"item1curcount", Kind::Label}, {"item2nowcount", Kind::Any},
      {"item2curcount", Kind::Label}, {"item3nowcount", Kind::Any}, {"item3curcount", Kind::Label},
      {"bonusscore", Kind::Label}, {"remainingcount", Kind::Label}, {"curscore", Kind::Label},
      {"bestscore", Kind::Label}, {"targetscore", Kind::Label}, {"curlevel", Kind::Label}, {"btnpause", Kind::Button},
      {"item1btn", Kind::Button}, {"item2btn", Kind::Button}, {"item3btn", Kind::Button},
      {"curjinbicount", Kind::Label}, {"curjinbipos", Kind::Any}, {"rewardcoincount", Kind::Label},
      {"rewardcoinpos", Kind::Any}},
     {"compeleteanimdown", "compeleteanimup"}},
    {"playscene_classic.ExportJson",
     {{"middle", Kind::Any}, {"middle_left", Kind::Any}, {"middle_right", Kind::Any}, {"buttom", Kind::Any},
      {"bonusscore", Kind::Label}, {"remainingcount", Kind::Label}, {"curscore", Kind::Label},
      {"bestscore", Kind::Label}, {"rewardcoincount", Kind::Label}, {"btnpause", Kind::Button},
      {"btn_menu", Kind::Button}, {"btn_undo", Kind::Button}, {"Image_subtype", Kind::Image}},
     {"compeleteanimdown"}},
    {"pause.ExportJson",
     {{"middle", Kind::Any}, {"top", Kind::Any}, {"bottom", Kind::Any}, {"btncontinue", Kind::Button},
      {"btnsound", Kind::Button}, {"btnmusic", Kind::Button}, {"btnclick", Kind::Button}, {"btnrate", Kind::Button}},
     {}},
    {"jiesuan.ExportJson",
     {{"middle", Kind::Any}, {"btnnext", Kind::Button}, {"btnrestart", Kind::Button}, {"btnshare", Kind::Button},
      {"remainingcount", Kind::Label}, {"btnsharebg", Kind::Any}, {"Image_subtype", Kind::Image},
      {"score", Kind::Label}},
     {}},
    {"dailybonus.ExportJson",
     {{"middle", Kind::Any}, {"curcoincount", Kind::Label}, {"Image_coinpos", Kind::Any},
      {"item1/btnitem", Kind::Button}, {"item1/coinrandcount", Kind::Label}, {"item1/itemicon", Kind::Any},
      {"item2/btnitem", Kind::Button}, {"item2/coinrandcount", Kind::Label}, {"item2/itemicon", Kind::Any},
      {"item3/btnitem", Kind::Button}, {"item3/coinrandcount", Kind::Label}, {"item3/itemicon", Kind::Any},
      {"item4/btnitem", Kind::Button}, {"item4/coinrandcount", Kind::Label}, {"item4/itemicon", Kind::Any},
      {"item5/btnitem", Kind::Button}, {"item5/coinrandcount", Kind::Label}, {"item5/itemicon", Kind::Any},
      {"item6/btnitem", Kind::Button}, {"item6/coinrandcount", Kind::Label}, {"item6/itemicon", Kind::Any},
      {"item7/btnitem", Kind::Button}, {"item7/coinrandcount", Kind::Label}, {"item7/itemicon", Kind::Any},
      {"item8/btnitem", Kind::Button}, {"item8/coinrandcount", Kind::Label}, {"item8/itemicon", Kind::Any},
      {"item9/btnitem", Kind::Button}, {"item9/coinrandcount", Kind::Label}, {"item9/itemicon", Kind::Any}},
     {"animationdown", "animationdown_down"}},
    {"changecolor.ExportJson",
     {{"btnclose", Kind::Button}, {"zhishiqi", Kind::Any}, {"samecolortips", Kind::Any}, {"btnegg1", Kind::Button},
      {"btnegg2", Kind::Button}, {"btnegg3", Kind::Button}, {"btnegg4", Kind::Button}, {"btnegg5", Kind::Button}},
     {}},
    {"rate.ExportJson", {{"btnyes", Kind::Button}, {"btnno", Kind::Button}, {"text", Kind::Label}}, {}},
    {"progresstips.ExportJson",
     {{"btnclose", Kind::Button}, {"btnno", Kind::Button}, {"btnyes", Kind::Button}, {"leveltips", Kind::Label}},
     {}},
};

const std::vector<MovementNeed> kTileMovements = {{"idle", true}, {"click", true}, {"tips", true}};

const std::vector<ArmatureNeed> kArmatures = {
    {"mubiaodacheng.ExportJson", "mubiaodacheng", {{"stageclear", false}}},
    {"youxijiemdianan.ExportJson", "youxijiemdianan",
     {{"dianzan1", false}, {"dianzan2", false}, {"dianzan3", false}, {"dianzan4", false}}},
    {"egg_target_xiao.ExportJson", "egg_target_xiao", {{"close", false}, {"targetxiao", false}}},
    {"zuma_hong.ExportJson", "zuma_hong", kTileMovements},
    {"zuma_huang.ExportJson", "zuma_huang", kTileMovements},
    {"zuma_lan.ExportJson", "zuma_lan", kTileMovements},
    {"zuma_lv.ExportJson", "zuma_lv", kTileMovements},
    {"zuma_zi.ExportJson", "zuma_zi", kTileMovements},
    {"zuma_shitou.ExportJson", "zuma_shitou", kTileMovements},
    {"daoju_chuizi.ExportJson", "daoju_chuizi", {{"chuizianim", false}}},
    {"33_2.ExportJson", "33_2", {{"33_2_anim", false}}},
    {"daoju_huojian_3_1.ExportJson", "daoju_huojian_3_1", {{"bomb3", false}}},
    {"jl_shikuai_1.ExportJson", "jl_shikuai_1", {{"Animation1", false}}},
    {"loading_1.ExportJson", "loading_1", {{"Animation1", true}}},
};

const std::vector<const char*> kParticles = {"huangse_1.plist", "zise_1.plist",   "lanse_1.plist",
                                             "lvse_1.plist",    "hongse_1.plist", "starBoomParticle5.plist"};

const std::vector<const char*> kSheets = {"gameui0.plist", "gameui1.plist"};

// Pictures the code itself shows by name (sprite frames of the sheets, or image files).
const std::vector<const char*> kCodePictures = {
    "loading_di.jpg", "youxijiem_di.jpg", "layermask.png", "layermaskan.png", "gezi_shense.png", "gezi_qianse.png",
    "bian.png", "gold_shuzi_24036.png", "scoreOshuzi_46064.png", "ks_button_sound1.png", "ks_button_sound2.png",
    "ks_button_yinyue1.png", "ks_button_yinyue2.png", "zt_button_sound1.png", "zt_button_sound2.png",
    "zt_button_yinyue1.png", "zt_button_yinyue2.png", "zt_dianji_1.png", "zt_dianji_2.png",
    "mode_wenzi_casual.png", "mode_wenzi_classic.png", "mode_wenzi_survival.png", "wenzi_casual.png",
    "daoju_shiyong_1.png", "daoju_shiyong_2.png", "daoju_shiyong_3.png", "BonusLine.png", "bonus_gold.png",
    "jl_jinbi.png", "youxi_jiahao.png", "youxi_wenzi_fruit.png", "da_level_wenzi.png", "da_taret_wenzi.png",
    "zuma_huang.png", "zuma_zi.png", "zuma_lan.png", "zuma_lv.png", "zuma_hong.png", "zuma_shitou.png"};

class ContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        FileSystem::setResourceRoot(GF_BINARY_DIR);
        FileSystem::setSearchPaths({"res/common", "res/effect", "res/effect3", "res/elements", "res/gameui",
                                    "res/loading", "res/sound", "res/sounds"});
    }
    void TearDown() override { AutoreleasePool::drain(); }
};

ui::Widget* lookUp(ui::Widget* root, const std::string& path) {
    auto slash = path.find('/');
    if (slash == std::string::npos) return ui::Widget::seekByName(root, path);
    ui::Widget* outer = ui::Widget::seekByName(root, path.substr(0, slash));
    return outer ? ui::Widget::seekByName(outer, path.substr(slash + 1)) : nullptr;
}

bool isKind(ui::Widget* w, Kind k) {
    switch (k) {
        case Kind::Any: return true;
        case Kind::Button: return dynamic_cast<ui::Button*>(w) != nullptr;
        case Kind::Label: return dynamic_cast<ui::TextAtlas*>(w) || dynamic_cast<ui::Text*>(w);
        case Kind::Image: return dynamic_cast<ui::ImageView*>(w) != nullptr;
    }
    return false;
}

TEST_F(ContentCheck, EveryLayoutHoldsTheWidgetsAndAnimationsTheGameLooksUp) {
    for (const auto& need : kLayouts) {
        SCOPED_TRACE(need.file);
        ui::Widget* root = ui::LayoutReader::widgetFromFile(need.file);
        ASSERT_NE(root, nullptr) << "the layout does not load";
        for (const auto& w : need.widgets) {
            ui::Widget* found = lookUp(root, w.path);
            EXPECT_NE(found, nullptr) << "no widget \"" << w.path << "\"";
            if (found) {
                EXPECT_TRUE(isKind(found, w.kind)) << "\"" << w.path << "\" is of the wrong kind";
            }
        }
        auto names = ui::LayoutReader::animationNames(need.file);
        for (const char* a : need.animations) {
            EXPECT_NE(std::find(names.begin(), names.end(), std::string(a)), names.end()) << "no animation " << a;
            EXPECT_GT(ui::LayoutReader::animationDuration(need.file, a), 0.0f) << a;
        }
    }
}

// The end-of-game panel waits above the screen, drops onto it, and leaves the bonus label below
// the score label: the bonus lines fly upwards from one to the other.
TEST_F(ContentCheck, TheBonusPanelDropsInBelowTheScore) {
    for (const char* file : {"playscene.ExportJson", "playscene_classic.ExportJson"}) {
        SCOPED_TRACE(file);
        test::Harness h;
        Scene* scene = Scene::create();
        h.engine.runWithScene(scene);
        ui::Widget* root = ui::LayoutReader::widgetFromFile(file);
        ASSERT_NE(root, nullptr);
        scene->addChild(root);
        ui::Widget* panel = root->findByName("bonuspanel");
        ASSERT_NE(panel, nullptr);
        auto bottom = [&] { return panel->convertToWorldSpace({0, 0}).y; };
        auto top = [&] { return panel->convertToWorldSpace({0, panel->getContentSize().height}).y; };
        EXPECT_GE(bottom(), 1136) << "the panel shows before it drops";
        auto handle = ui::LayoutReader::playAnimation(file, "compeleteanimdown", root);
        ASSERT_TRUE(handle);
        h.seconds(1);
        EXPECT_FALSE(handle.isPlaying());
        EXPECT_GT(bottom(), 0);
        EXPECT_LT(top(), 1136);
        Vec2 bonus = root->findByName("bonusscore")->getWorldPosition();
        Vec2 score = root->findByName("curscore")->getWorldPosition();
        EXPECT_GT(score.y, bonus.y + 5);
        handle = ui::LayoutReader::playAnimation(file, "compeleteanimup", root);
        h.seconds(1);
        EXPECT_GE(bottom(), 1136) << "the panel leaves the screen again";
    }
}

TEST_F(ContentCheck, ColourButtonsCarryTheColourTheyShow) {
    ui::Widget* root = ui::LayoutReader::widgetFromFile("changecolor.ExportJson");
    ASSERT_NE(root, nullptr);
    const char* tiles[] = {"zuma_huang.png", "zuma_zi.png", "zuma_lan.png", "zuma_lv.png", "zuma_hong.png"};
    for (int k = 1; k <= 5; ++k) {
        auto* b = dynamic_cast<ui::Button*>(root->findByName("btnegg" + std::to_string(k)));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getTag(), k - 1);
        EXPECT_EQ(b->getNormalName(), tiles[k - 1]);
    }
}

TEST_F(ContentCheck, EveryArmatureFileRegistersItsArmatureWithTheMovementsPlayed) {
    auto& manager = ArmatureDataManager::instance();
    for (const auto& need : kArmatures) {
        SCOPED_TRACE(need.file);
        std::string error;
        ASSERT_TRUE(manager.addArmatureFileInfo(need.file, error)) << error;
        const ArmatureData* data = manager.getArmatureData(need.armature);
        ASSERT_NE(data, nullptr) << "the file holds no armature " << need.armature;
        for (const auto& m : need.movements) {
            const MovementData* movement = data->movement(m.name);
            ASSERT_NE(movement, nullptr) << "no movement " << m.name;
            EXPECT_EQ(movement->loop, m.loops) << m.name;
        }
        Armature* node = Armature::create(need.armature);
        ASSERT_NE(node, nullptr);
    }
}

// A resting board must not need redrawing: a tile's "idle" shows a change in few of its frames.
TEST_F(ContentCheck, TilesHoldStillWhenIdle) {
    auto& manager = ArmatureDataManager::instance();
    for (const char* tile : {"zuma_huang", "zuma_zi", "zuma_lan", "zuma_lv", "zuma_hong", "zuma_shitou"}) {
        SCOPED_TRACE(tile);
        ASSERT_TRUE(manager.addArmatureFileInfo(std::string(tile) + ".ExportJson"));
        const MovementData* idle = manager.getArmatureData(tile)->movement("idle");
        ASSERT_NE(idle, nullptr);
        long moving = std::count(idle->changes.begin(), idle->changes.end(), true);
        EXPECT_LT(moving * 10, idle->frames) << moving << " of " << idle->frames << " frames change";
        EXPECT_FALSE(idle->wrapChanges);
    }
}

TEST_F(ContentCheck, ParticleFilesAreShortAdditiveBursts) {
    const std::set<std::string> textures = {"particle_spark.png", "particle_star.png", "particle_glow.png"};
    for (const char* file : kParticles) {
        SCOPED_TRACE(file);
        ParticleConfig c;
        std::string error;
        ASSERT_TRUE(loadParticleConfig(file, c, error)) << error;
        EXPECT_GE(c.duration, 0.1f);
        EXPECT_LE(c.duration, 0.3f);
        EXPECT_LT(c.life + c.lifeVar, 1.0f);
        EXPECT_EQ(c.blend, BlendMode::Additive);
        EXPECT_TRUE(textures.count(c.textureFile)) << c.textureFile;
    }
}

// Collects every picture a layout tree names.
void picturesOf(Node* n, std::set<std::string>& out) {
    if (auto* i = dynamic_cast<ui::ImageView*>(n)) out.insert(i->getTextureName());
    if (auto* b = dynamic_cast<ui::Button*>(n)) {
        if (!b->getNormalName().empty()) out.insert(b->getNormalName());
        if (!b->getPressedName().empty()) out.insert(b->getPressedName());
    }
    if (auto* a = dynamic_cast<ui::TextAtlas*>(n)) out.insert(a->getCharMapFile());
    for (Node* c : n->getChildren()) picturesOf(c, out);
}

TEST_F(ContentCheck, EveryPictureNamedExists) {
    if (!FileSystem::exists("gameui0.plist"))
        GTEST_SKIP() << "res/gameui/gameui0.plist is absent: the generated pictures and sprite sheets are not in this "
                        "build, so the picture checks are skipped";
    for (const char* sheet : kSheets) {
        std::string error;
        ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(sheet, error)) << error;
    }
    std::set<std::string> pictures(kCodePictures.begin(), kCodePictures.end());
    for (const auto& need : kLayouts) {
        ui::Widget* root = ui::LayoutReader::widgetFromFile(need.file);
        ASSERT_NE(root, nullptr);
        picturesOf(root, pictures);
    }
    auto& manager = ArmatureDataManager::instance();
    for (const auto& need : kArmatures) {
        ASSERT_TRUE(manager.addArmatureFileInfo(need.file));
        const ArmatureData* data = manager.getArmatureData(need.armature);
        for (const auto& b : data->bones)
            if (!b.display.empty()) pictures.insert(b.display);
        for (const auto& [name, m] : data->movements)
            for (const auto& [bone, keys] : m.bones)
                for (const auto& k : keys)
                    if (!k.display.empty()) pictures.insert(k.display);
    }
    for (const char* file : kParticles) {
        ParticleConfig c;
        std::string error;
        ASSERT_TRUE(loadParticleConfig(file, c, error));
        pictures.insert(c.textureFile);
    }
    for (const auto& p : pictures)
        EXPECT_TRUE(SpriteFrameCache::instance().getSpriteFrameByName(p) || FileSystem::exists(p))
            << "no sprite frame or image \"" << p << "\"";
}

}  // namespace
