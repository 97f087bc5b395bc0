// The state line and the taps on audio and platform calls.
#include "runner/GameProbe.h"

#include "engine/store/SettingsStore.h"

#include <cxxabi.h>
#include <typeindex>
#include <unordered_map>

#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "game/app/MainMenuLayer.h"
#include "game/base/DialogSupport.h"
#include "game/dialogs/ScoresDialog.h"
#include "game/base/AutomationInfo.h"
#include "game/base/ModeScenes.h"
#include "game/base/Words.h"
#include "game/board/DealPar.h"
#include "game/board/BoardLayer.h"
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/ModalDialog.h"
#include "game/state/Profile.h"
#include "game/state/GameRecords.h"

namespace gf::desktop {

using json = nlohmann::ordered_json;

// --- taps ---

unsigned TappedAudio::playEffect(const std::string& f, bool loop, float pitch, float pan, float gain) {
    // At 1000 held names the oldest 500 are dropped before the new one is added, so the list goes
    // from 1000 to 501 and does not pass the limit. Dropping half at a time keeps a long run that
    // does not collect them from shifting the whole vector on each effect.
    if (effects_.size() >= kHeldEffects) effects_.erase(effects_.begin(), effects_.begin() + kHeldEffects / 2);
    effects_.push_back(f);
    ++played_;
    // With no inner player the running count is the return value: 1 for the first effect, 2 for
    // the second.
    return inner_ ? inner_->playEffect(f, loop, pitch, pan, gain) : played_;
}

void TappedAudio::playMusic(const std::string& f, bool loop) {
    music_ = f;
    loop_ = loop;
    // A new track counts as playing even if the one before it was paused; isMusicPlaying() and the
    // state line read this flag, not the inner player.
    paused_ = false;
    if (inner_) inner_->playMusic(f, loop);
}

void TappedAudio::stopMusic() {
    // The empty name is the mark for no music, which isMusicPlaying() and stateLine() test. loop_
    // keeps its old value, but the state line leaves it out while no file is set.
    music_.clear();
    paused_ = false;
    if (inner_) inner_->stopMusic();
}

// Each argument must be a complete JSON text, because platformCalls() runs json::parse on it and a
// bare word would make that throw. Callers therefore pass true or false, digits, or a string
// already quoted by dump().
void TappedPlatform::note(std::string name, std::vector<std::string> args) {
    if (calls_.size() >= kHeldCalls) calls_.erase(calls_.begin(), calls_.begin() + kHeldCalls / 2);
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
    // For the id top and the score 1200 the stored texts are "top" with its quotes and 1200, which
    // read back as a JSON string and a number. dump() also escapes quotes and backslashes inside
    // the id.
    note("reportScore", {json(id).dump(), std::to_string(score)});
    if (inner_) inner_->reportScore(id, score);
}
void TappedPlatform::openURL(const std::string& url) {
    note("openURL", {json(url).dump()});
    if (inner_) inner_->openURL(url);
}
int TappedPlatform::isZh() {
    note("isZh");
    // With no bridge behind it the answer is 1 on each call.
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
    // dump() throws on text that is not valid UTF-8, so the text must be UTF-8 even when there is
    // no inner bridge to share it.
    note("share", {json(text).dump()});
    if (inner_) inner_->share(text);
}

std::string TappedPlatform::shareResult(const std::string& text, const std::string& link) {
    note("shareResult", {json(text).dump(), json(link).dump()});
    // The qualified name runs the base class's own version. An unqualified call would come back to
    // this override and recurse without end.
    return inner_ ? inner_->shareResult(text, link) : PlatformBridge::shareResult(text, link);
}

// --- looking at the scene ---

namespace {
// The names the state line reports for the game's screens and dialogs: the names scripts, the bot
// and stored automation know them by, kept when the classes were given plain English names.
const std::unordered_map<std::string, std::string>& reportedNames() {
    // The keys are demangled class names without a namespace, so renaming one of these classes or
    // moving it into a namespace needs its key changed here. The values for screens and dialogs
    // must match the strings in kScreens and kDialogs, which are compared with the translated
    // name. A class not listed, such as LoadingLayer, is reported under its own name.
    static const std::unordered_map<std::string, std::string> names = {
        {"MainMenuLayer", "LoginLayer"},
        {"LevelModeLayer", "GameLayer_Casual"},
        {"ClassicModeLayer", "GameLayer_Classic"},
        {"SurvivalModeLayer", "GameLayer_Survive"},
        {"ResultDialog", "GameJieSuanLayer"},
        {"PauseDialog", "GamePauseLayer"},
        {"DailyBonusDialog", "GameDailyBonusLayer"},
        {"ColourPickerDialog", "GameChangeColorLayer"},
        {"ConfirmDialog", "CommonSure"},
        {"ContinueLevelDialog", "GameProgressTipsLayer"},
        {"HelpDialog", "GameHelpLayer"},
        {"ScoresDialog", "GameScoresLayer"},
        {"DealDialog", "GameDealLayer"},
        {"BoardLayer", "GameBoardLayer"},
        {"TileSprite", "GameElement"},
    };
    return names;
}
}  // namespace

std::string className(const Node* node) {
    if (!node) return "";
    // Named once per class: the bot and the scripts look at every node of the scene each
    // frame, and demangling took a quarter of a bot's game.
    static std::unordered_map<std::type_index, std::string> names;
    // typeid of the dereferenced pointer gives the dynamic type, so a Node* to a PauseDialog is
    // looked up as PauseDialog. The cache has no lock, so calls must come from one thread.
    const std::type_info& type = typeid(*node);
    auto it = names.find(type);
    if (it != names.end()) return it->second;
    const char* mangled = type.name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the owner has to release it with
    // std::free rather than delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // When demangling fails the mangled name stands in, so the node still has a name, though one
    // that matches no screen or dialog.
    std::string plain = status == 0 && name ? std::string(name.get()) : std::string(mangled);
    auto reported = reportedNames().find(plain);
    if (reported != reportedNames().end()) plain = reported->second;
    // The translated name is what gets cached, so later calls skip both the demangling and the
    // table: a ResultDialog gives GameJieSuanLayer straight away.
    return names.emplace(type, std::move(plain)).first->second;
}

namespace {
// The scene's main layer: the first child that is one of the game's screens.
struct ScreenKind {
    // Compared with the result of className(), so it is the reported name and not always the C++
    // one.
    const char* className;
    const char* kind;
};
// GameJieSuanLayer is in this table and in kDialogs. When it is the first screen among the scene's
// children the scene is a "result"; when another screen comes before it, it is listed as an open
// dialog.
constexpr ScreenKind kScreens[] = {
    {"LoadingLayer", "loading"},     {"LoginLayer", "menu"},        {"GameLayer_Casual", "casual"},
    {"GameLayer_Classic", "classic"}, {"GameLayer_Survive", "survive"}, {"GameJieSuanLayer", "result"},
};
// Reported names again: a new dialog is missing from openDialogs() until its name is added here.
constexpr const char* kDialogs[] = {"GamePauseLayer",  "GameDailyBonusLayer",   "GameChangeColorLayer",
                                    "CommonSure",      "GameProgressTipsLayer", "GameJieSuanLayer",
                                    "GameHelpLayer",   "GameScoresLayer",       "GameDealLayer"};

bool isDialog(const std::string& name) {
    for (const char* d : kDialogs)
        if (name == d) return true;
    return false;
}

// Walks depth first and adds a dialog before those nested in it, so a nested dialog comes later in
// the list, as nearer the top.
void collectDialogs(Node* node, const Node* mainLayer, std::vector<Node*>& out) {
    // The bottom-first order rests on this sort, since the children are then walked as it leaves
    // them. It runs before the loop so that the list is not reordered while it is being iterated.
    node->sortChildren();
    for (Node* child : node->getChildren()) {
        // The main layer itself is left out, but the recursion below still enters it, so a dialog
        // hung under a screen is found.
        if (child != mainLayer && isDialog(className(child))) out.push_back(child);
        collectDialogs(child, mainLayer, out);
    }
}

// Writes *kind on a match and otherwise leaves it alone, so the caller's starting value serves as
// the answer for no screen. Only direct children of the scene are looked at.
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

// Null entries are skipped, so the result can be shorter than the input: a tile at row 2, column
// 3, then a null, then one at row 4, column 0 give [[2,3],[4,0]].
json cellList(const std::vector<TileSprite*>& tiles) {
    json out = json::array();
    for (const TileSprite* t : tiles)
        if (t) out.push_back({t->getRow(), t->getCol()});
    return out;
}
}  // namespace

// Matches by type and not by reported name, so a mode's layer derived from BoardLayer is found
// without an entry in the tables above.
BoardLayer* runningBoard(Engine& engine) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* board = dynamic_cast<BoardLayer*>(child)) return board;
    return nullptr;
}

std::string sceneKind(Engine& engine) {
    // Stays "none" both when no scene runs and when the scene has no known screen among its
    // children.
    const char* kind = "none";
    mainLayerOf(engine.getRunningScene(), &kind);
    return kind;
}

Node* screenLayer(Engine& engine) {
    // The node was a plain Node* in the scene's child list and mainLayerOf() merely added the
    // const, so casting it away is valid.
    return const_cast<Node*>(mainLayerOf(engine.getRunningScene(), nullptr));
}

std::vector<Node*> openDialogLayers(Engine& engine) {
    std::vector<Node*> out;
    Scene* scene = engine.getRunningScene();
    if (scene) collectDialogs(scene, mainLayerOf(scene, nullptr), out);
    return out;
}

std::vector<std::string> openDialogs(Engine& engine) {
    std::vector<std::string> out;
    for (const Node* dialog : openDialogLayers(engine)) out.push_back(className(dialog));
    return out;
}

namespace {
// Looks at the scene's direct children, whereas collectDialogs() searches the whole tree; a result
// dialog nested deeper would be listed as open and yet give no result here.
const ResultDialog* resultLayer(Engine& engine) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* result = dynamic_cast<const ResultDialog*>(child)) return result;
    return nullptr;
}
}  // namespace

std::string focusedButton(Engine& engine) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return {};
    // The dialog drawn on top has the keys; without one, the screen.
    const KeyFocus* focus = nullptr;
    // Each visible modal dialog overwrites the one before, so the last in the walk wins. The
    // children are taken in their present order without sorting; stateLine() calls openDialogs(),
    // which sorts the tree, before it asks for the focus.
    std::function<void(Node*)> visit = [&](Node* n) {
        if (auto* d = dynamic_cast<const ModalDialog*>(n); d && d->isVisible()) focus = &d->keyFocus();
        for (Node* c : n->getChildren()) visit(c);
    };
    visit(scene);
    // The screen is asked only when no visible dialog was found. A dialog that shows no focus
    // still hides the screen's, and the answer is then "".
    if (!focus) {
        for (Node* child : scene->getChildren()) {
            if (auto* b = dynamic_cast<const BoardLayer*>(child)) focus = &b->screenFocus;
            if (auto* m = dynamic_cast<const MainMenuLayer*>(child)) focus = &m->menuFocus;
        }
    }
    const ui::Widget* w = focus ? focus->shownFocus() : nullptr;
    return w ? w->getName() : std::string();
}

// An empty optional means there is no result dialog, which keeps that case apart from a final
// score of 0.
std::optional<int> resultFinalScore(Engine& engine) {
    if (const ResultDialog* r = resultLayer(engine)) return r->finalScore;
    return std::nullopt;
}

namespace {

// The running mode's board and scores, and what the mode adds (AutomationInfo).
json modeFields(const BoardLayer& board) {
    // ordered_json writes keys in the order they are first set, so the order of the assignments
    // below is the order in the output.
    json mode;
    mode["gameState"] = board.gameState;
    mode["rows"] = board.rowCount;
    mode["cols"] = board.colCount;
    json cells = json::array();
    for (int row = 0; row < board.rowCount; ++row) {
        json line = json::array();
        for (int col = 0; col < board.colCount; ++col) {
            const TileSprite* tile = board.elementAt(row, col);
            // -1 marks a cell without a tile. The rows are the outer array, so a gap at row 0,
            // column 2 is board[0][2] == -1.
            line.push_back(tile ? tile->getImgIndex() : -1);
        }
        cells.push_back(line);
    }
    mode["board"] = cells;
    mode["displayScore"] = board.displayScore;
    mode["committedScore"] = board.committedScore;
    mode["gainedScore"] = board.gainedScore;
    // bestScore is a callable that may be unset, and it is tested before the call; 0 is reported
    // without it.
    mode["bestScore"] = board.params.bestScore ? board.params.bestScore() : 0;
    mode["pending"] = cellList(board.pendingArray);
    mode["tips"] = cellList(board.tipsArray);
    // The session is touched only when the board has one; until then both depths read 0.
    mode["undoDepth"] = board.hasSession() ? board.session().undoDepth() : 0;
    mode["redoDepth"] = board.hasSession() ? board.session().redoDepth() : 0;
    mode["itemMode"] = board.itemMode;
    mode["deal"] = board.deal().number();
    mode["cursor"] = board.cursorShown() ? json{board.cursorRow, board.cursorCol} : json(nullptr);
    // The cast succeeds for boards whose dynamic type also derives from AutomationInfo. It has to
    // come before the par block, which looks for the targetScore key that a mode may add here.
    if (auto* info = dynamic_cast<const AutomationInfo*>(&board))
        info->describe([&mode](const char* key, int value) { mode[key] = value; });
    // The par, when the run finds it at once (--par) and so the same on every run; in the level
    // mode also whether it reaches the target from the score the board was dealt at.
    if (DealPar::mode() == DealPar::Mode::Inline) {
        const std::optional<int> par = DealPar::par(board.parKey());
        mode["par"] = par ? json(*par) : json(nullptr);
        // contains() is tested first because reading a missing key with [] would insert a null,
        // and get<int>() would throw on it. Dealt at 1000 with a par of 2500 against a target of
        // 3000, the board gives 3500 >= 3000, so true. Without a par, or when the board was not
        // dealt whole, the value is null, not false.
        if (mode.contains("targetScore"))
            mode["parReachesTarget"] =
                par && board.dealtWhole ? json(board.scoreAtDeal + *par >= mode["targetScore"].get<int>()) : json(nullptr);
    }
    return mode;
}

json profileFields() {
    const PlayerData& profile = Profile::playerData;
    // A list made up of pairs that start with a string becomes a JSON object. The keys are what
    // readers of the line see and can differ from the fields: jinBi is filled from coins.
    return {{"curScore", profile.curScore},
            {"curLevel", profile.curLevel},
            {"casualMaxScore", profile.casualMaxScore},
            {"classicMaxScore", profile.classicMaxScore},
            {"classicCurScore", profile.classicCurScore},
            {"surviveMaxScore", profile.surviveMaxScore},
            {"surviveCurScore", profile.surviveCurScore},
            {"jinBi", profile.coins},
            {"yinBi", profile.yinBi},
            {"maxLevel", profile.maxLevel},
            {"itemCount1", profile.itemCount1},
            {"itemCount2", profile.itemCount2},
            {"itemCount3", profile.itemCount3},
            {"initialized", profile.initialized},
            {"clickPattern", profile.clickPattern}};
}

// The platform calls made since the last line, each with its arguments.
json platformCalls(TappedPlatform* platform) {
    json calls = json::array();
    if (!platform) return calls;
    // takeCalls() empties the list, so each call is reported in one state line and not again in
    // the next.
    for (auto& call : platform->takeCalls()) {
        json args = json::array();
        // Parsing turns the stored text back into a value; pushing the text itself would quote
        // strings twice and turn numbers into strings.
        for (auto& arg : call.args) args.push_back(json::parse(arg));
        calls.push_back({{"name", call.name}, {"args", args}});
    }
    return calls;
}

// The high-score tables and statistics of the three modes.
json recordFields() {
    json records;
    // The index is the mode number given to GameRecords::load(), so the order of the names
    // matters.
    const char* const modeNames[3] = {"casual", "classic", "survive"};
    for (int mode = 0; mode < 3; ++mode) {
        const ModeRecords modeRecords = GameRecords::load(mode);
        json best = json::array();
        // Only the first count entries of best are read.
        for (int i = 0; i < modeRecords.count; ++i) {
            const ScoreEntry& entry = modeRecords.best[static_cast<std::size_t>(i)];
            best.push_back({{"score", entry.score}, {"date", entry.date}, {"deal", entry.deal}, {"level", entry.level}});
        }
        records[modeNames[mode]] = {{"best", best},
                                    {"played", modeRecords.played},
                                    {"average", modeRecords.averageScore()},
                                    {"bestScore", modeRecords.bestScore},
                                    {"longestRun", modeRecords.longestRun}};
    }
    return records;
}

}  // namespace

// Building the line also consumes: the effects and platform calls noted so far are taken out, so a
// second line built straight after shows none of them. Both taps may be null, which gives empty
// lists and no music.
std::string stateLine(Engine& engine, TappedAudio* audio, TappedPlatform* platform) {
    json line;
    line["frame"] = engine.getFrameCount();
    line["time"] = engine.getTime();
    line["scene"] = sceneKind(engine);
    line["dialogs"] = openDialogs(engine);
    const std::string focus = focusedButton(engine);
    line["focus"] = focus.empty() ? json(nullptr) : json(focus);
    if (const BoardLayer* board = runningBoard(engine)) line["mode"] = modeFields(*board);
    else line["mode"] = nullptr;

    // The result dialog tells its mode and final score.
    if (const ResultDialog* result = resultLayer(engine)) {
        line["result"] = {{"resultMode", result->resultMode},
                          {"finalScore", result->finalScore},
                          {"deal", result->deal},
                          {"place", result->place},
                          {"daily", result->daily},
                          {"usedUndo", result->usedUndo}};
        // The leaderboard's line ("ONLINE RANK #3" once the score service has answered).
        const gf::ui::Widget* rank = result->resultRoot ? gf::ui::Widget::seekByName(result->resultRoot, "rank") : nullptr;
        // A rank widget that is missing or hidden reads as null, so text left in a hidden one is
        // not reported.
        line["result"]["rank"] = rank && rank->isVisible() ? json(DialogSupport::getText(rank)) : json(nullptr);
        // Known at once with --par; in the browser once the page's worker has answered (null until then).
        const DealPar::Mode parMode = DealPar::mode();
        // In the casual mode, or with any other par mode, the two keys are absent altogether; null
        // means that the outcome is not known yet.
        if ((parMode == DealPar::Mode::Inline || parMode == DealPar::Mode::Elsewhere) && result->resultMode != kModeCasual) {
            const std::optional<DealPar::Outcome> outcome = DealPar::lastOutcome();
            line["result"]["bestFound"] = outcome ? json(outcome->bestFound) : json(nullptr);
            line["result"]["beatBestFound"] = outcome ? json(outcome->beat) : json(nullptr);
        }
    } else {
        line["result"] = nullptr;
    }
    // The leaderboard dialog's online tab: whether its boards are still awaited from the score
    // service, shown, or one came back without an answer (null when the tab is not shown).
    line["onlineBoards"] = nullptr;
    // Boards still awaited are tested first, so the tab reads "waiting" until the last answer is
    // in, even if another board has already failed. With several matching dialogs the topmost
    // decides, as it comes last in the list.
    for (const Node* dialog : openDialogLayers(engine))
        if (const auto* scores = dynamic_cast<const ScoresDialog*>(dialog); scores && scores->mode == ScoresDialog::kOnline)
            line["onlineBoards"] = scores->boardsAwaited() > 0 ? "waiting" : scores->boardsUnanswered() ? "no answer" : "shown";

    line["profile"] = profileFields();
    line["saved"] = {{"casual", Profile::matrixProgressValid},
                     {"classic", Profile::classicMatrixProgressValid},
                     {"survive", Profile::surviveMatrixProgressValid}};
    line["switches"] = {{"sound", Profile::SoundOn}, {"music", Profile::MusicOn}, {"reducedMotion", engine.reducedMotion()},
                        {"theme", Profile::kThemeNames[Profile::themeInUse]},
                        {"language", words::language()}};
    line["effects"] = audio ? audio->takeEffects() : std::vector<std::string>{};
    // A paused track keeps its file name and is still listed, with paused true; the whole entry
    // turns null after stopMusic().
    if (audio && !audio->musicFile().empty())
        line["music"] = {{"file", audio->musicFile()},
                         {"loop", audio->musicLoop()},
                         {"paused", audio->musicPaused()},
                         {"volume", audio->getMusicVolume()}};
    else
        line["music"] = nullptr;
    line["platform"] = platformCalls(platform);
    line["records"] = recordFields();
    // The store cannot save progress right now (the window shows a notice).
    SettingsStore* store = engine.getSettingsStore();
    // Without a settings store this reads false.
    line["savingFails"] = store && store->savingFails();
    // dump() without an indent writes no line breaks and escapes those inside strings, so the
    // state stays on one line.
    return line.dump();
}

}  // namespace gf::desktop
