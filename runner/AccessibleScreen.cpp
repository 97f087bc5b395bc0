// The screen in words for the page's screen-reader layer, and the touches the layer asks for.
//
// The description:
//   {"screen": kind, "title": words, "touchable": bool,
//    "layers": [{"id", "title", "dialog": bool, "texts": [words],
//                "buttons": [{"label", "pressed": bool|null, "enabled": bool, "box": [x, y, w, h]}]}],
//    "board": null | {"rows", "cols", "box", "canTap": bool, "busy": bool,
//                     "cells": [[{"label", "kind", "group", "selected"}]] (the top row first)},
//    "figures": [{"id", "label", "value"}]}
// The last layer is the one on top; the layers under a dialog take no touches.
#include "runner/AccessibleScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <functional>
#include <nlohmann/json.hpp>

#include "runner/GameProbe.h"
#include "engine/core/Engine.h"
#include "engine/input/Touch.h"
#include "engine/ui/Widget.h"
#include "game/app/MainMenuLayer.h"
#include "game/base/AutomationInfo.h"
#include "game/board/BoardStates.h"
#include "game/base/Words.h"
#include "game/board/BoardLayer.h"
#include "game/dialogs/ModalDialog.h"
#include "game/state/Profile.h"
#include "rules/Board.h"

namespace gf::desktop {

using json = nlohmann::ordered_json;

namespace {

// One row of the tables below: the name the code uses and the English words for it. The words go
// through words::tr where they are used, so the tables stay in English and each entry also serves
// as the key for its translation.
struct Words {
    const char* key;
    const char* words;
};

// The screens and dialogs by the names the state line gives them.
constexpr Words kScreenTitles[] = {
    {"loading", "Loading"},         {"menu", "Main menu"},          {"casual", "Level game"},
    {"classic", "Classic game"},    {"survive", "Survival game"},   {"result", "Game over"},
    {"GamePauseLayer", "Paused"},   {"GameDailyBonusLayer", "Daily bonus: break a stone for coins"},
    {"GameChangeColorLayer", "Choose a colour"}, {"CommonSure", "Question"},
    {"GameProgressTipsLayer", "Continue your level?"}, {"GameJieSuanLayer", "Game over"},
    {"GameHelpLayer", "How to play"}, {"GameScoresLayer", "High scores"}, {"GameDealLayer", "Play a deal"},
};

// Buttons by "layer/name" first, then by name alone.
constexpr Words kButtonWords[] = {
    {"menu/btndaily", "Today's deal"},
    {"menu/btnclassic", "Classic game"},
    {"menu/btncasual", "Level game"},
    {"menu/btnsurvival", "Survival game"},
    {"menu/btnleaderboard", "High scores"},
    {"menu/btnfbleader", "Rate glimmerFold"},
    {"classic/btnpause", "New game"},
    {"survive/btnpause", "New game"},
    {"casual/btnpause", "Pause"},
    {"btnhelp", "How to play"},
    {"btnsound", "Sound"},
    {"btnmusic", "Music"},
    {"btn_undo", "Undo"},
    {"btn_redo", "Redo"},
    {"btn_deal", "Play a deal"},
    {"btn_menu", "Menu"},
    {"item1btn", "Hammer: break one tile"},
    {"item2btn", "Rocket: clear a row"},
    {"item3btn", "Paint: change a tile's colour"},
    {"btncontinue", "Continue"},
    {"btnclick", "Burst with one tap"},
    {"GamePauseLayer/btnrate", "Save and go to the menu"},
    {"btnrestart", "Play again"},
    {"btnlink", "Share a link to this deal"},
    {"GameJieSuanLayer/btnshare", "Menu"},
    {"GameJieSuanLayer/btnnext", "High scores"},
    {"btnegg1", "Yellow circle"},
    {"btnegg2", "Purple diamond"},
    {"btnegg3", "Blue square"},
    {"btnegg4", "Green triangle"},
    {"btnegg5", "Red heart"},
    {"btnclose", "Close"},
    {"GameProgressTipsLayer/btnyes", "Continue the level"},
    {"GameProgressTipsLayer/btnno", "Start again from level 1"},
    {"btnyes", "Yes"},
    {"btnno", "No"},
    {"btnprev", "Previous page"},
    {"btnnext", "Next page"},
    {"tablevel", "Level game"},
    {"tabclassic", "Classic game"},
    {"tabsurvival", "Survival game"},
    {"btncopy", "Use this board's deal"},
    {"keydel", "Delete a digit"},
    {"btnplay", "Play this deal"},
    {"btnitem", "Stone"},
};

// Number labels by their widget's name (the others are left out: their number says nothing alone).
constexpr Words kNumberWords[] = {
    {"score", "Final score"},  {"remainingcount", "Tiles left"}, {"bonusscore", "Bonus"},
    {"leveltips", "Level"},    {"rewardcoincount", "Coins won"}, {"coinrandcount", "Coins found"},
};

// Goes through the table from the top and returns the first match, or nullptr. Callers must handle
// nullptr: titles and buttons fall back to the raw name, and number labels are left out.
const char* lookUp(const Words* table, std::size_t n, const std::string& key) {
    for (std::size_t i = 0; i < n; ++i)
        if (key == table[i].key) return table[i].words;
    return nullptr;
}
// Takes the length from the array itself, so a row added to a table is searched without a count to
// keep in step.
template <std::size_t N>
const char* lookUp(const Words (&table)[N], const std::string& key) {
    return lookUp(table, N, key);
}

// The five colours (and the stone) as a player who cannot see them hears them: colour and shape.
constexpr const char* kTileWords[] = {"yellow circle", "purple diamond", "blue square",
                                      "green triangle", "red heart", "stone"};

// The screen goes by its scene kind, a dialog by its class name. These ids are the keys of
// kScreenTitles and the part before the slash in kButtonWords, and accessibleAct compares the name
// it is sent with the same function's result, so all of them must change together.
std::string layerId(Engine& engine, Node* layer, bool screen) {
    return screen ? sceneKind(engine) : className(layer);
}

// Finds the keyboard focus list of the three kinds of layer that keep one; any other layer gives
// nullptr and so is described without buttons. A new kind of layer with buttons needs a line here,
// or the screen reader can neither list nor press them.
const KeyFocus* focusOf(Node* layer) {
    if (auto* d = dynamic_cast<const ModalDialog*>(layer)) return &d->keyFocus();
    if (auto* b = dynamic_cast<const BoardLayer*>(layer)) return &b->screenFocus;
    if (auto* m = dynamic_cast<const MainMenuLayer*>(layer)) return &m->menuFocus;
    return nullptr;
}

// The place of a button in this list is the INDEX of a "press" action. The description and
// accessibleAct both take the list from here, disabled buttons included, so that the numbers mean
// the same on both sides.
std::vector<ui::Widget*> buttonsOf(Node* layer) {
    const KeyFocus* focus = focusOf(layer);
    return focus ? focus->buttons() : std::vector<ui::Widget*>{};
}

// Whether a picture or a button drawn after `node` among its siblings hides its centre (the daily
// bonus's amounts lie under their stones until one is broken).
bool covered(Node* node) {
    Node* parent = node->getParent();
    if (!parent) return false;
    const Size s = node->getContentSize();
    const Vec2 centre = node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    // Sorting first puts the children in drawing order; only then does coming after `node` in the
    // list mean being drawn over it.
    parent->sortChildren();
    bool after = false;
    for (Node* sibling : parent->getChildren()) {
        if (sibling == node) {
            after = true;
            continue;
        }
        if (!after || !sibling->isVisible() || sibling->getOpacity() == 0) continue;
        auto* cover = dynamic_cast<ui::Widget*>(sibling);
        // Only buttons and pictures count as covers. Another text or a plain container lying over
        // the centre leaves the node readable.
        if (!cover || !(dynamic_cast<ui::Button*>(cover) || dynamic_cast<ui::ImageView*>(cover))) continue;
        // Only the centre point is tested, so a cover that overlaps just an edge does not silence
        // the text.
        if (cover->hitTest(centre)) return true;
    }
    return false;
}

// Visible texts of the layer in tree order; a dialog open inside it speaks for itself.
void collectTexts(Node* node, Node* layer, const std::vector<Node*>& dialogs, json& out) {
    for (Node* child : node->getChildren()) {
        // Skipping the child here skips everything below it too, so texts inside a hidden panel
        // are not read out.
        if (!child->isVisible() || child->getOpacity() == 0) continue;
        if (child != layer && std::find(dialogs.begin(), dialogs.end(), child) != dialogs.end()) continue;
        if (auto* text = dynamic_cast<ui::Text*>(child)) {
            const std::string& shown = text->getString();
            const std::string& name = text->getName();
            // Texts whose name ends in "caption" are left out. The size test comes first because
            // `size() - 7` would wrap round to a huge position for a shorter name.
            const bool caption = name.size() > 7 && name.compare(name.size() - 7, 7, "caption") == 0;
            if (!shown.empty() && !caption && !covered(text)) out.push_back(shown);
        } else if (auto* number = dynamic_cast<ui::TextAtlas*>(child)) {
            const char* label = lookUp(kNumberWords, number->getName());
            if (label && !covered(number))
                out.push_back(fillIn(words::tr("{label}: {value}"), {{"label", words::tr(label)}, {"value", number->getString()}}));
        }
        // The walk goes on below a text that was itself left out, since covered() compares each
        // node only with its own siblings.
        collectTexts(child, layer, dialogs, out);
    }
}

// The key with the layer comes first because one name can mean different things: "btnpause" is
// "New game" in the classic game and "Pause" in the level game, and "btnnext" is "High scores" in
// GameJieSuanLayer but "Next page" elsewhere. A button in neither form of the table is told by its
// raw name.
std::string buttonWords(const std::string& layer, const ui::Widget* button, int sameNameBefore) {
    const std::string& name = button->getName();
    const char* english = lookUp(kButtonWords, layer + "/" + name);
    if (!english) english = lookUp(kButtonWords, name);
    // The daily bonus's nine stones share one name: each is told by its place.
    if (name == "btnitem") return fillIn(words::tr("Stone {n}"), {{"n", std::to_string(sameNameBefore + 1)}});
    return english ? words::tr(english) : name;
}

// Null means that the button is no on/off switch, which differs from false, a switch that is off.
// For "btnclick" every click pattern other than 0 counts as pressed.
json pressedState(const std::string& name) {
    if (name == "btnsound") return Profile::SoundOn;
    if (name == "btnmusic") return Profile::MusicOn;
    if (name == "btnclick") return Profile::getClickPattern() != 0;
    return nullptr;
}

// Maps two opposite corners to the page and orders them with min and abs, since the page may count
// y downwards where the design counts it upwards; without that the width or height could come out
// negative. The result is x, y, width, height.
json boxOf(const Node* node, Size size, const PagePoint& toPage) {
    const Vec2 a = toPage(node->convertToWorldSpace({0, 0}));
    const Vec2 b = toPage(node->convertToWorldSpace({size.width, size.height}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

json layerFields(Engine& engine, Node* layer, bool screen, const std::vector<Node*>& dialogs, const PagePoint& toPage) {
    const std::string id = layerId(engine, layer, screen);
    json out;
    out["id"] = id;
    const char* title = lookUp(kScreenTitles, id);
    out["title"] = title ? words::tr(title) : id;
    // A layer given as the screen is still marked as a dialog when it is a ModalDialog itself.
    out["dialog"] = !screen || dynamic_cast<const ModalDialog*>(layer) != nullptr;
    json texts = json::array();
    collectTexts(layer, layer, dialogs, texts);
    out["texts"] = texts;
    json buttons = json::array();
    std::map<std::string, int> seen;
    for (ui::Widget* button : buttonsOf(layer)) {
        // A name not met before starts at 0, so `before` is the number of earlier buttons with the
        // same name: the third "btnitem" gets 2 and is told as "Stone 3".
        const int before = seen[button->getName()]++;
        buttons.push_back({{"label", buttonWords(id, button, before)},
                           {"pressed", pressedState(button->getName())},
                           {"enabled", KeyFocus::pressable(button) != nullptr},
                           {"box", boxOf(button, button->getContentSize(), toPage)}});
    }
    out["buttons"] = buttons;
    return out;
}

json boardFields(BoardLayer& board, bool topLayer, const PagePoint& toPage) {
    json out;
    out["rows"] = board.rowCount;
    out["cols"] = board.colCount;
    out["label"] = fillIn(words::trPlural("Board, {rows} rows by {cols} columns", "Board, {rows} rows by {cols} columns", board.rowCount),
                          {{"rows", std::to_string(board.rowCount)}, {"cols", std::to_string(board.colCount)}});
    // Half a pitch is taken off the first cell's position and added to the last one's, so that the
    // box reaches the outer edges of the corner tiles and not just their centres.
    const float half = board.params.pitch * 0.5f;
    const Vec2 low = toPage(board.convertToWorldSpace(board.positionOfElement(0, 0) - Vec2{half, half}));
    const Vec2 high = toPage(board.convertToWorldSpace(
        board.positionOfElement(board.rowCount - 1, board.colCount - 1) + Vec2{half, half}));
    out["box"] = {std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x), std::abs(high.y - low.y)};
    const bool playing = gamestate::acceptsTouches(board.gameState);
    // `topLayer` is false while a dialog is open, which is also when accessibleAct refuses a
    // "cell" action.
    out["canTap"] = topLayer && playing;
    // Tiles are moving, bursting or scores flying in: the board will change without a touch.
    bool moving = board.boardBusy || board.needFill || !board.flyScores.empty();
    // The tiles are looked at only while nothing else has shown movement, and the loop ends at the
    // first busy one. Empty cells hold no tile and are passed over.
    for (int i = 0; i < board.rowCount * board.colCount && !moving; ++i)
        if (const TileSprite* tile = board.matrix[static_cast<std::size_t>(i)]) moving = BoardLayer::isBusy(tile);
    // A board that takes no touches counts as busy even when nothing on it moves.
    out["busy"] = moving || !playing;

    const rules::Board position = board.position();
    // Every cell starts as a group of one, so a cell that forEachGroup does not report is told as
    // "alone". The cells of a group are indexed as row × columns + column, like `groupOf`.
    std::vector<int> groupOf(static_cast<std::size_t>(board.rowCount * board.colCount), 1);
    rules::forEachGroup(position, rules::Stones::Inert, [&](const rules::Group& group) {
        for (std::uint8_t cell : group.cells) groupOf[cell] = group.size();
    });
    // Marks the tiles of the pending selection by cell. Null entries and tiles whose row or column
    // lies off the board are skipped, which keeps the index inside the vector.
    std::vector<bool> selected(groupOf.size(), false);
    for (const TileSprite* tile : board.pendingArray)
        if (tile && board.insideBoard(tile->getRow(), tile->getCol()))
            selected[static_cast<std::size_t>(tile->getRow() * board.colCount + tile->getCol())] = true;

    json rows = json::array();
    // Board row 0 is at the bottom, but the page wants the top row first. With 14 rows the loop
    // starts at row 13, which is spoken as row 1.
    for (int row = board.rowCount - 1; row >= 0; --row) {
        json line = json::array();
        for (int col = 0; col < board.colCount; ++col) {
            const std::size_t index = static_cast<std::size_t>(row * board.colCount + col);
            const int kind = position.at(row, col);
            // Empty cells and stones belong to no group and get 0, replacing the 1 that `groupOf`
            // holds for them by default.
            const int group = kind < 0 || kind == rules::kStone ? 0 : groupOf[index];
            std::string label = cellWords(board.rowCount - row, col + 1, kind, group);
            if (selected[index]) label = fillIn(words::tr("{cell}, selected"), {{"cell", label}});
            // An element of vector<bool> is a proxy object, so the cast is what makes "selected" a
            // plain true or false in the JSON.
            line.push_back({{"label", label},
                            {"kind", kind},
                            {"group", group},
                            {"selected", static_cast<bool>(selected[index])}});
        }
        rows.push_back(line);
    }
    out["cells"] = rows;
    // Counts the marked cells, not the entries of `pendingArray`, so the number spoken matches the
    // cells marked as selected. With none, the note is empty.
    const long chosen = static_cast<long>(std::count(selected.begin(), selected.end(), true));
    out["selectedNote"] = chosen ? fillIn(words::trPlural("Group of {n} selected: press again to burst it",
                                                          "Group of {n} selected: press again to burst it", chosen),
                                          {{"n", std::to_string(chosen)}})
                                 : "";
    return out;
}

// `board` may be null, as on the menu; the result is then the coins alone or an empty array. The
// order of the put() calls is the order of the figures in the JSON.
json figureFields(BoardLayer* board, const std::string& screen) {
    json figures = json::array();
    auto put = [&](const char* id, const char* label, long long value) {
        figures.push_back({{"id", id},
                           {"label", words::tr(label)},
                           {"text", fillIn(words::tr("{label}: {value}"), {{"label", words::tr(label)}, {"value", std::to_string(value)}})}});
    };
    if (board) {
        // The score as it stands once the burst's numbers have landed: one change a burst.
        put("score", "Score", std::max(board->committedScore, board->displayScore));
        std::map<std::string, int> extra;
        // The board's own description fills `extra`, and only the keys it gave become figures. The
        // count() tests matter: reading a missing key with [] would add it as 0 and announce a
        // target or level that the game mode does not have.
        if (auto* info = dynamic_cast<const AutomationInfo*>(board))
            info->describe([&extra](const char* key, int value) { extra[key] = value; });
        if (extra.count("targetScore")) put("target", "Target", extra["targetScore"]);
        if (extra.count("level")) put("level", "Level", extra["level"]);
        // `bestScore` is a function that may not be set, so it is tested before it is called.
        if (board->params.bestScore) put("best", "Best", board->params.bestScore());
    }
    if (screen == "menu" || screen == "casual") put("coins", "Coins", Profile::playerData.coins);
    return figures;
}

}  // namespace

// Every kind maps to words: below 0 or above kStone is "empty", kStone is the stone, and the kinds
// from 0 up to it are colours. `kTileWords` must therefore have an entry for each kind up to
// kStone. Only colours get a group part, so kind 0 with size 1 at row 1, column 2 gives "row 1,
// column 2, yellow circle, alone" in English.
std::string cellWords(int rowFromTop, int column, int kind, int groupSize) {
    const std::string tile = kind < 0 || kind > rules::kStone ? words::tr("empty") : words::tr(kTileWords[kind]);
    std::string group;
    if (kind >= 0 && kind < rules::kStone)
        group = groupSize >= 2 ? fillIn(words::trPlural("group of {n}", "group of {n}", groupSize), {{"n", std::to_string(groupSize)}})
                               : words::tr("alone");
    // Two whole patterns are used, so that a translation can put the parts in its own order and no
    // loose comma is left when there is no group.
    const std::string pattern = group.empty() ? words::tr("row {row}, column {col}, {tile}")
                                              : words::tr("row {row}, column {col}, {tile}, {group}");
    return fillIn(pattern, {{"row", std::to_string(rowFromTop)}, {"col", std::to_string(column)}, {"tile", tile}, {"group", group}});
}

// Collects the state afresh on each call and keeps nothing between calls. The screen's layer goes
// first and the open dialogs follow in the order openDialogLayers gives, so the last entry is the
// layer accessibleAct accepts presses for.
std::string accessibleScreen(Engine& engine, const PagePoint& toPage) {
    json out;
    const std::string screen = sceneKind(engine);
    out["screen"] = screen;
    const char* title = lookUp(kScreenTitles, screen);
    out["title"] = title ? words::tr(title) : screen;
    out["heading"] = fillIn(words::tr("glimmerFold: {screen}"), {{"screen", out["title"].get<std::string>()}});
    // The same condition as at the top of accessibleAct: while this is false, every action is
    // refused.
    out["touchable"] = engine.isAnimating() && !engine.isInTransition();
    json layers = json::array();
    const std::vector<Node*> dialogs = openDialogLayers(engine);
    if (Node* main = screenLayer(engine)) layers.push_back(layerFields(engine, main, true, dialogs, toPage));
    for (Node* dialog : dialogs) layers.push_back(layerFields(engine, dialog, false, dialogs, toPage));
    out["layers"] = layers;
    BoardLayer* board = runningBoard(engine);
    // The board is described even under an open dialog, with "canTap" false, so it can still be
    // read.
    out["board"] = board ? boardFields(*board, dialogs.empty(), toPage) : json(nullptr);
    out["figures"] = figureFields(board, screen);
    return out.dump();
}

// Tries the forms "press", "cell" and "key" in turn. The first two only work out a point, and the
// touch itself is queued at the end; a key is queued at once and returns early. Every refusal
// returns before anything is queued, so a failed action leaves the game as it was.
std::string accessibleAct(Engine& engine, const std::string& what) {
    if (!engine.isAnimating() || engine.isInTransition()) return "touches are off while the screen changes";
    char layerName[128] = {0};
    int index = 0, row = 0, col = 0;
    char extra = 0;
    Vec2 point;
    // `extra` catches trailing text: exactly two values read means that nothing but white space
    // follows, so "press menu 3 x" reads three and is not accepted. The width 127 leaves room for
    // the closing zero in `layerName`.
    if (std::sscanf(what.c_str(), "press %127s %d %c", layerName, &index, &extra) == 2) {
        const std::vector<Node*> dialogs = openDialogLayers(engine);
        Node* top = dialogs.empty() ? screenLayer(engine) : dialogs.back();
        // The page may act on an older description. If a dialog has opened since, the same index
        // would mean another button, so the layer's name must match the one now on top.
        if (!top || layerId(engine, top, dialogs.empty()) != layerName)
            return std::string("'") + layerName + "' is not the layer on top";
        const std::vector<ui::Widget*> buttons = buttonsOf(top);
        if (index < 0 || index >= static_cast<int>(buttons.size())) return "no button " + std::to_string(index);
        // The same test that fills "enabled" in the description, made again because the button may
        // have changed since. The touch goes to the centre of the widget it returns.
        ui::Widget* button = KeyFocus::pressable(buttons[static_cast<std::size_t>(index)]);
        if (!button) return "that button cannot be pressed now";
        const Size s = button->getContentSize();
        point = button->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    } else if (std::sscanf(what.c_str(), "cell %d %d %c", &row, &col, &extra) == 2) {
        BoardLayer* board = runningBoard(engine);
        if (!board) return "no board on the screen";
        // Turns the spoken place, counted from 1 at the top, into the board's own, counted from 0
        // at the bottom: with 14 rows, "cell 1 1" is row 13, column 0.
        const int boardRow = board->rowCount - row, boardCol = col - 1;
        if (!board->insideBoard(boardRow, boardCol)) return "no such cell";
        if (!openDialogLayers(engine).empty()) return "a dialog is open over the board";
        point = board->convertToWorldSpace(board->positionOfElement(boardRow, boardCol));
    } else if (int ctrl = 0, shift = 0; std::sscanf(what.c_str(), "key %d %d %d %c", &index, &ctrl, &shift, &extra) == 3) {
        // A key of the keyboard, with Ctrl or Shift held when asked.
        if (ctrl) engine.queueKeyPressed(KeyCode::Ctrl);
        if (shift) engine.queueKeyPressed(KeyCode::Shift);
        // The key goes down and up between the presses and releases of Ctrl and Shift, so it
        // arrives while they are held. They are released in the reverse order, and none stays down
        // afterwards.
        engine.queueKeyPressed(index);
        engine.queueKeyReleased(index);
        if (shift) engine.queueKeyReleased(KeyCode::Shift);
        if (ctrl) engine.queueKeyReleased(KeyCode::Ctrl);
        return "";
    } else {
        return "not an action: " + what;
    }
    // Began and ended at one point with the same touch number make a tap.
    engine.queueTouchBegan(0, point);
    engine.queueTouchEnded(0, point);
    return "";
}

}  // namespace gf::desktop
