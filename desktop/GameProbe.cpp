// The state line and the taps on audio and platform calls.
#include "desktop/GameProbe.h"

#include "engine/store/SettingsStore.h"

#include <cxxabi.h>
#include <typeindex>
#include <unordered_map>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "game/base/AutomationInfo.h"
#include "game/board/GameBoardLayer.h"
#include "game/dialogs/GameJieSuanLayer.h"
#include "game/state/GameManage.h"
#include "game/state/GameRecords.h"

namespace gf::desktop {

using json = nlohmann::ordered_json;

// --- taps ---

unsigned TappedAudio::playEffect(const std::string& f, bool loop, float pitch, float pan, float gain) {
    effects_.push_back(f);
    return inner_ ? inner_->playEffect(f, loop, pitch, pan, gain) : static_cast<unsigned>(effects_.size());
}

void TappedAudio::playMusic(const std::string& f, bool loop) {
    music_ = f;
    loop_ = loop;
    paused_ = false;
    if (inner_) inner_->playMusic(f, loop);
}

void TappedAudio::stopMusic() {
    music_.clear();
    paused_ = false;
    if (inner_) inner_->stopMusic();
}

void TappedPlatform::note(std::string name, std::vector<std::string> args) {
    calls_.push_back({std::move(name), std::move(args)});
}
void TappedPlatform::playAd(bool show) {
    note("playAd", {show ? "true" : "false"});
    if (inner_) inner_->playAd(show);
}
void TappedPlatform::prepareFullAd() {
    note("prepareFullAd");
    if (inner_) inner_->prepareFullAd();
}
void TappedPlatform::showFullAd() {
    note("showFullAd");
    if (inner_) inner_->showFullAd();
}
void TappedPlatform::showLeaderboards() {
    note("showLeaderboards");
    if (inner_) inner_->showLeaderboards();
}
void TappedPlatform::reportScore(const std::string& id, int score) {
    note("reportScore", {json(id).dump(), std::to_string(score)});
    if (inner_) inner_->reportScore(id, score);
}
void TappedPlatform::openURL(const std::string& url) {
    note("openURL", {json(url).dump()});
    if (inner_) inner_->openURL(url);
}
int TappedPlatform::isZh() {
    note("isZh");
    return inner_ ? inner_->isZh() : 1;
}
std::string TappedPlatform::getDeviceID() {
    note("getDeviceID");
    return inner_ ? inner_->getDeviceID() : "";
}
void TappedPlatform::incrementAchievement(const std::string& id, int steps) {
    note("incrementAchievement", {json(id).dump(), std::to_string(steps)});
    if (inner_) inner_->incrementAchievement(id, steps);
}
void TappedPlatform::unlockAchievement(const std::string& id) {
    note("unlockAchievement", {json(id).dump()});
    if (inner_) inner_->unlockAchievement(id);
}
void TappedPlatform::showAchievements() {
    note("showAchievements");
    if (inner_) inner_->showAchievements();
}
void TappedPlatform::share(const std::string& text) {
    note("share", {json(text).dump()});
    if (inner_) inner_->share(text);
}

// --- looking at the scene ---

std::string className(const Node* node) {
    if (!node) return "";
    // Demangled once per class: the bot and the scripts look at every node of the scene each
    // frame, and demangling took a quarter of a bot's game.
    static std::unordered_map<std::type_index, std::string> names;
    const std::type_info& type = typeid(*node);
    auto it = names.find(type);
    if (it != names.end()) return it->second;
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return names.emplace(type, status == 0 && name ? std::string(name.get()) : std::string(mangled)).first->second;
}

namespace {
// The scene's main layer: the first child that is one of the game's screens.
struct ScreenKind {
    const char* className;
    const char* kind;
};
constexpr ScreenKind kScreens[] = {
    {"LoadingLayer", "loading"},     {"LoginLayer", "menu"},        {"GameLayer_Casual", "casual"},
    {"GameLayer_Classic", "classic"}, {"GameLayer_Survive", "survive"}, {"GameJieSuanLayer", "result"},
};
constexpr const char* kDialogs[] = {"GamePauseLayer",  "GameDailyBonusLayer", "GameChangeColorLayer",
                                    "CommonSure",      "GameProgressTipsLayer", "GameJieSuanLayer"};

bool isDialog(const std::string& name) {
    for (const char* d : kDialogs)
        if (name == d) return true;
    return false;
}

void collectDialogs(Node* node, const Node* mainLayer, std::vector<std::string>& out) {
    node->sortChildren();
    for (Node* child : node->getChildren()) {
        std::string name = className(child);
        if (child != mainLayer && isDialog(name)) out.push_back(name);
        collectDialogs(child, mainLayer, out);
    }
}

const Node* mainLayerOf(Scene* scene, const char** kind) {
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren()) {
        std::string name = className(child);
        for (const auto& s : kScreens)
            if (name == s.className) {
                if (kind) *kind = s.kind;
                return child;
            }
    }
    return nullptr;
}

json cellList(const std::vector<GameElement*>& tiles) {
    json out = json::array();
    for (const GameElement* t : tiles)
        if (t) out.push_back({t->getRow(), t->getCol()});
    return out;
}
}  // namespace

GameBoardLayer* runningBoard(Engine& engine) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* board = dynamic_cast<GameBoardLayer*>(child)) return board;
    return nullptr;
}

std::string sceneKind(Engine& engine) {
    const char* kind = "none";
    mainLayerOf(engine.getRunningScene(), &kind);
    return kind;
}

std::vector<std::string> openDialogs(Engine& engine) {
    std::vector<std::string> out;
    Scene* scene = engine.getRunningScene();
    if (scene) collectDialogs(scene, mainLayerOf(scene, nullptr), out);
    return out;
}

namespace {
const GameJieSuanLayer* resultLayer(Engine& engine) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* result = dynamic_cast<const GameJieSuanLayer*>(child)) return result;
    return nullptr;
}
}  // namespace

std::optional<int> resultFinalScore(Engine& engine) {
    if (const GameJieSuanLayer* r = resultLayer(engine)) return r->finalScore;
    return std::nullopt;
}

std::string stateLine(Engine& engine, TappedAudio* audio, TappedPlatform* platform) {
    json s;
    s["frame"] = engine.getFrameCount();
    s["time"] = engine.getTime();
    s["scene"] = sceneKind(engine);
    s["dialogs"] = openDialogs(engine);

    if (GameBoardLayer* b = runningBoard(engine)) {
        json m;
        m["gameState"] = b->gameState;
        m["rows"] = b->rowCount;
        m["cols"] = b->colCount;
        json board = json::array();
        for (int r = 0; r < b->rowCount; ++r) {
            json row = json::array();
            for (int c = 0; c < b->colCount; ++c) {
                const GameElement* t = b->elementAt(r, c);
                row.push_back(t ? t->getImgIndex() : -1);
            }
            board.push_back(row);
        }
        m["board"] = board;
        m["displayScore"] = b->displayScore;
        m["committedScore"] = b->committedScore;
        m["gainedScore"] = b->gainedScore;
        m["bestScore"] = b->params.bestScore ? b->params.bestScore() : 0;
        m["pending"] = cellList(b->pendingArray);
        m["tips"] = cellList(b->tipsArray);
        m["undoDepth"] = b->undo.history.size();
        m["redoDepth"] = b->redoSeeds.size();
        m["itemMode"] = b->itemMode;
        m["deal"] = b->deal.number();
        if (auto* info = dynamic_cast<const AutomationInfo*>(b))
            info->describe([&m](const char* key, int value) { m[key] = value; });
        s["mode"] = m;
    } else {
        s["mode"] = nullptr;
    }

    // The result dialog tells its mode and final score.
    if (const GameJieSuanLayer* r = resultLayer(engine))
        s["result"] = {{"resultMode", r->resultMode}, {"finalScore", r->finalScore}, {"deal", r->deal}, {"place", r->place}};
    else
        s["result"] = nullptr;

    const PlayerData& p = GameManage::playerData;
    s["profile"] = {{"curScore", p.curScore},         {"curLevel", p.curLevel},
                    {"casualMaxScore", p.casualMaxScore}, {"classicMaxScore", p.classicMaxScore},
                    {"classicCurScore", p.classicCurScore}, {"surviveMaxScore", p.surviveMaxScore},
                    {"surviveCurScore", p.surviveCurScore}, {"jinBi", p.jinBi},
                    {"yinBi", p.yinBi},               {"maxLevel", p.maxLevel},
                    {"itemCount1", p.itemCount1},     {"itemCount2", p.itemCount2},
                    {"itemCount3", p.itemCount3},     {"initialized", p.initialized},
                    {"clickPattern", p.clickPattern}};
    s["saved"] = {{"casual", GameManage::matrixProgressValid},
                  {"classic", GameManage::classicMatrixProgressValid},
                  {"survive", GameManage::surviveMatrixProgressValid}};
    s["switches"] = {{"sound", GameManage::SoundOn}, {"music", GameManage::MusicOn}};
    s["effects"] = audio ? audio->takeEffects() : std::vector<std::string>{};
    if (audio && !audio->musicFile().empty())
        s["music"] = {{"file", audio->musicFile()}, {"loop", audio->musicLoop()}, {"paused", audio->musicPaused()},
                      {"volume", audio->getMusicVolume()}};
    else
        s["music"] = nullptr;
    json calls = json::array();
    if (platform)
        for (auto& c : platform->takeCalls()) {
            json args = json::array();
            for (auto& a : c.args) args.push_back(json::parse(a));
            calls.push_back({{"name", c.name}, {"args", args}});
        }
    s["platform"] = calls;
    // The high-score tables and statistics of the three modes.
    json records;
    const char* const modeNames[3] = {"casual", "classic", "survive"};
    for (int mode = 0; mode < 3; ++mode) {
        const ModeRecords r = GameRecords::load(mode);
        json best = json::array();
        for (int i = 0; i < r.count; ++i) {
            const ScoreEntry& e = r.best[static_cast<std::size_t>(i)];
            best.push_back({{"score", e.score}, {"date", e.date}, {"deal", e.deal}, {"level", e.level}});
        }
        records[modeNames[mode]] = {{"best", best},           {"played", r.played},         {"average", r.averageScore()},
                                    {"bestScore", r.bestScore}, {"longestRun", r.longestRun}};
    }
    s["records"] = records;
    // The store cannot save progress right now (the window shows a notice).
    SettingsStore* store = engine.getSettingsStore();
    s["savingFails"] = store && store->savingFails();
    return s.dump();
}

}  // namespace gf::desktop
