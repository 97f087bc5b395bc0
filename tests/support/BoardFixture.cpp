// The board test fixture.
#include "tests/support/BoardFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"
#include "game/app/ScreenFactories.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"

namespace gf::test {

namespace {

// The smallest file the texture cache accepts as a PNG of the given size.
std::string pngHeader(unsigned w, unsigned h) {
    std::string b("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&b](unsigned v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
    };
    be32(13);
    b += "IHDR";
    be32(w);
    be32(h);
    b += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);
    return b;
}

// Stand-ins for the pictures the board loads by file, under a resource root of their own.
const std::string& testResourceRoot() {
    static const std::string root = [] {
        std::filesystem::path dir = std::filesystem::path(GF_BINARY_DIR) / "test-res-board";
        std::filesystem::create_directories(dir / "res" / "board");
        const std::pair<const char*, std::pair<unsigned, unsigned>> files[] = {
            {"gezi_shense.png", {62, 62}},       {"gezi_qianse.png", {62, 62}}, {"bian.png", {208, 12}},
            {"gold_shuzi_24036.png", {240, 36}}, {"sheet.png", {256, 256}},
        };
        // Test programs run side by side: each file appears whole, by renaming a private copy.
        const std::string tag = std::to_string(::getpid());
        for (const auto& [name, size] : files) {
            std::filesystem::path target = dir / "res" / "board" / name;
            std::filesystem::path temp = target;
            temp += "." + tag;
            {
                std::ofstream out(temp, std::ios::binary);
                out << pngHeader(size.first, size.second);
            }
            std::filesystem::rename(temp, target);
        }
        return dir.string();
    }();
    return root;
}

ArmatureData armature(const std::string& name, const std::vector<std::pair<std::string, bool>>& movements, int frames) {
    ArmatureData a;
    a.name = name;
    BoneData bone;
    bone.name = "body";
    bone.display = name + ".png";
    a.bones.push_back(bone);
    for (const auto& [movement, loop] : movements) {
        MovementData m;
        m.name = movement;
        m.frames = frames;
        m.loop = loop;
        m.bones["body"] = {BoneKey{0, {}, 1, 1, 0, 255, ""}, BoneKey{frames, {}, 1.1f, 1.1f, 0, 255, ""}};
        a.movements[movement] = m;
    }
    return a;
}

}  // namespace

void BoardFixture::registerTestArmatures() {
    auto& m = ArmatureDataManager::instance();
    for (const char* name : elementNormal)
        m.addArmatureData(armature(name, {{"idle", true}, {"click", true}, {"tips", true}}, kTileMovementFrames));
    m.addArmatureData(armature("youxijiemdianan",
                               {{"dianzan1", false}, {"dianzan2", false}, {"dianzan3", false}, {"dianzan4", false}},
                               kComboMovementFrames));
}

BoardFixture::BoardFixture(Size frame) : h(frame) {
    setLogThreshold(static_cast<LogPriority>(7));  // missing content is expected here; keep quiet
    Profile::resetForTests();
    resetGameEnvForTests();
    GlobalPlatform::setBridge(&bridge);
    FileSystem::setResourceRoot(testResourceRoot());
    FileSystem::setSearchPaths({"res/board"});
    if (Texture* sheet = TextureCache::instance().addImage("sheet.png")) {
        for (const char* name : {"youxi_wenzi_fruit.png", "youxi_jiahao.png", "BonusLine.png"}) {
            auto f = makeRef<SpriteFrame>(sheet, Rect(0, 0, 32, 32));
            SpriteFrameCache::instance().addSpriteFrame(f.get(), name);
        }
    }
    registerTestArmatures();
    installScreenFactories();  // the modes, the menu and the result dialog, as a launch hands them over

    poolOwner_ = std::make_unique<TileSpritePool>();
    pool = poolOwner_.get();
    gEnvObj.settingsStore = &h.store;
    gEnvObj.audioEngine = &h.audio;
    gEnvObj.elementPool = pool;
    Profile::getInstance();
    VisibleRect::lazyInit();
    Profile::loadData();
}

BoardFixture::~BoardFixture() {
    // The scene goes first, handing its tiles back to the pool; then the pool and the record.
    h.engine.end();
    h.frames(1);
    poolOwner_.reset();
    resetGameEnvForTests();
    GlobalPlatform::setBridge(nullptr);
    gClassicWorkingLayer = nullptr;
    BoardLayer::resultSceneFactory = nullptr;
    Profile::resetForTests();
    setLogThreshold(LogPriority::Verbose);
}

ClassicModeLayer* BoardFixture::startClassic() {
    Scene* scene = ClassicModeLayer::createScene();
    h.engine.runWithScene(scene);
    ClassicModeLayer* layer = gClassicWorkingLayer.get();
    if (layer) h.until([layer] { return layer->gameState != 1; }, 5);
    return layer;
}

void BoardFixture::setBoard(BoardLayer* layer, std::initializer_list<std::string> pic) {
    const rules::Board board = rules::Board::fromPicture(layer->rowCount, layer->colCount, pic);
    std::vector<std::int32_t> kinds(static_cast<std::size_t>(board.cellCount()));
    board.copyKinds(kinds.data());
    layer->pendingArray.clear();
    layer->tipsArray.clear();
    layer->layBoard(kinds.data(), static_cast<int>(kinds.size()));
    layer->idleTime = 0;
}

std::vector<std::string> BoardFixture::picture(const BoardLayer* layer) {
    // What the screen shows: every tile standing in its cell, those about to burst included.
    rules::Board shown(layer->rowCount, layer->colCount);
    for (int i = 0; i < shown.cellCount(); ++i)
        if (const TileSprite* t = layer->matrix[static_cast<std::size_t>(i)]) shown.setIndex(i, static_cast<rules::Tile>(t->getImgIndex()));
    return shown.picture();
}

int BoardFixture::tileCount(const BoardLayer* layer) {
    return static_cast<int>(std::count_if(layer->matrix.begin(), layer->matrix.end(), [](auto* t) { return t != nullptr; }));
}

Vec2 BoardFixture::cellPoint(const BoardLayer* layer, int row, int col) {
    return layer->convertToWorldSpace(layer->positionOfElement(row, col));
}

void BoardFixture::tapCell(const BoardLayer* layer, int row, int col) { h.tap(cellPoint(layer, row, col)); }

std::vector<TimedSound> BoardFixture::record(double s) {
    std::vector<TimedSound> heard;
    const int frames = static_cast<int>(s * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
        const std::size_t before = h.audio.effects.size();
        h.frames(1);
        for (std::size_t k = before; k < h.audio.effects.size(); ++k) heard.push_back({now(), h.audio.effects[k].file});
    }
    return heard;
}

}  // namespace gf::test
