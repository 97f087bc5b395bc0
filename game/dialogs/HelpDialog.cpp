// How to play.
#include "game/dialogs/HelpDialog.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {

// Shows the help as a set of fixed pages, each with a title, eight lines of text and a small
// picture drawn from tiles and icons. The buttons and the left and right keys work out a page
// number that wraps round, and showPage fills the text widgets and rebuilds the picture for it.
// The page asked for is checked in open, before the dialog enters the scene and LoadLayout shows
// it. The texts in kPages and the cases in drawArt are both chosen by the HelpDialog::Page values,
// so a new or moved page has to change in all three places.
constexpr int kLines = 8;

// Each page needs all kLines strings: one left out would be a null pointer, and showPage hands
// every entry to setText.
struct HelpPage {
    const char* title;
    const char* lines[kLines];
};

// clang-format off
const HelpPage kPages[HelpDialog::kPageCount] = {
    {"THE RULES", {
        "Tap a group of two or more touching",
        "tiles of one colour: it bursts.",
        "A group of n tiles scores 5 x n x n.",
        "Tiles above fall into the gaps, and",
        "empty columns close up to the left.",
        "When no group is left the game ends;",
        "fewer than ten tiles left pay a bonus",
        "of 2000 - 20 x n x n points."}},
    {"LEVEL MODE", {
        "Reach the level's target score to go",
        "on to the next level; the score runs",
        "on from level to level.",
        "Each level pays coins: more for more",
        "points, and more for a cleared board.",
        "Coins buy the three play items.",
        "A level that misses its target ends",
        "the game."}},
    {"CLASSIC", {
        "One big board and one game: clear as",
        "much as you can. The best score stays.",
        "UNDO takes the last burst back and",
        "REDO bursts it again.",
        "Every board has a deal number: the",
        "deal button plays a board by number,",
        "to try it again or to share it.",
        "MENU keeps the game for later."}},
    {"SURVIVAL", {
        "When no group is left, every tile",
        "turns to stone and new tiles drop",
        "into the empty cells.",
        "Stones never burst; they fall and",
        "close up with the other tiles.",
        "The game ends when the board is too",
        "full for new tiles.",
        "UNDO and REDO work between stones."}},
    {"PLAY ITEMS", {
        "Hammer: tap a tile to smash it.",
        "Recolour: tap a tile, and it and the",
        "tiles around it take one colour.",
        "Colour picker: tap a tile and choose",
        "its new colour.",
        "An item is paid in coins when it acts;",
        "tap it again to put it down.",
        "Keys 1, 2 and 3 take them up."}},
    {"KEYS", {
        "Arrows: move the cursor on the board",
        "Enter or Space: tap under the cursor",
        "Tab: the buttons, Enter presses one",
        "Ctrl+Z undo, Ctrl+Y redo, Ctrl+N new",
        "Escape: pause, menu, close a dialog",
        "Ctrl+C copies the deal number",
        "F1 this help, F11 full screen",
        "Ctrl+Q quits (the game is kept)"}},
};
// clang-format on

// A little board drawn from lines of tile kinds (top line first; '.' empty, '5' a stone), with
// its centre at `centre`.
void addBoard(gf::Node* art, gf::Vec2 centre, std::initializer_list<const char*> lines) {
    // The digit in a board line is the index into this table, so the order of the names decides
    // what each drawing shows.
    static const char* const kTiles[6] = {"loading_huang.png", "loading_zi.png", "loading_lan.png",
                                          "loading_lv.png",    "loading_hong.png", "fx_stone_block.png"};
    // Tiles are scaled to a width of 38 below, which leaves a gap of 4 between neighbours.
    const float pitch = 42;
    const int rows = static_cast<int>(lines.size());
    int row = 0;
    for (const char* line : lines) {
        // Each line is centred by its own length, so the lines of one board must be equally long
        // for their columns to meet; '.' fills the empty cells.
        const int cols = static_cast<int>(std::char_traits<char>::length(line));
        for (int col = 0; col < cols; ++col) {
            const char c = line[col];
            // Skips the empty cells, and also keeps the index into kTiles within 0 to 5.
            if (c < '0' || c > '5') continue;
            gf::Sprite* tile = DialogSupport::createPicture(kTiles[c - '0']);
            if (!tile) continue;
            const gf::Size s = tile->getContentSize();
            // A picture without a width keeps its own scale, which avoids dividing by zero.
            if (s.width > 0) tile->setScale(38 / s.width);
            // Four columns stand at -63, -21, 21 and 63 from the centre. Of three rows the first
            // is at +42 and the last at -42, because y grows upwards while the lines run from the
            // top down.
            tile->setPosition(centre.x + (col - (cols - 1) * 0.5f) * pitch, centre.y + ((rows - 1) * 0.5f - row) * pitch);
            art->addChild(tile);
        }
        ++row;
    }
}

// `size` is the width wanted; the height follows with the same scale. A picture that can't be made
// is left out.
void addPicture(gf::Node* art, const char* name, gf::Vec2 at, float size) {
    gf::Sprite* s = DialogSupport::createPicture(name);
    if (!s) return;
    const gf::Size c = s->getContentSize();
    if (c.width > 0) s->setScale(size / c.width);
    s->setPosition(at);
    art->addChild(s);
}

void addCaption(gf::Node* art, const std::string& text, gf::Vec2 at) {
    if (gf::ui::Text* t = gf::ui::Text::create(text, 22)) {
        t->setTextColor({143, 200, 255, 255});
        t->setPosition(at);
        art->addChild(t);
    }
}

// A before and after of the page's rule.
void drawArt(gf::Node* art, int page) {
    switch (page) {
        case HelpDialog::kRules:
            // The purple group bursts; the tiles above fall and the empty column closes up.
            addBoard(art, {-140, 0}, {"2103", "2113", "0142"});
            addPicture(art, "ui_btn_next.png", {0, 0}, 56);
            // The four 1s of the first board are gone. Their second column is empty, so the third
            // and fourth move one place left, and the 0 above the burst tile in the third has
            // dropped onto the 4.
            addBoard(art, {140, 0}, {"2.3.", "203.", "042."});
            break;
        case HelpDialog::kLevelMode:
            addBoard(art, {-150, 0}, {"00123", "31144", "22340"});
            addPicture(art, "bonus_gold.png", {60, 20}, 64);
            addPicture(art, "bonus_gold.png", {110, 0}, 64);
            addPicture(art, "bonus_gold.png", {160, 20}, 64);
            addCaption(art, "TARGET, THEN COINS", {110, -60});
            break;
        case HelpDialog::kClassic:
            addPicture(art, "ui_btn_undo.png", {-170, 10}, 84);
            addPicture(art, "ui_btn_redo.png", {-60, 10}, 84);
            addPicture(art, "ui_btn_deal.png", {60, 10}, 84);
            addPicture(art, "ui_btn_newgame.png", {170, 10}, 84);
            addCaption(art, "UNDO", {-170, -60});
            addCaption(art, "REDO", {-60, -60});
            addCaption(art, "DEAL", {60, -60});
            addCaption(art, "NEW", {170, -60});
            break;
        case HelpDialog::kSurvival:
            addBoard(art, {-140, 0}, {"....", "01..", "2301"});
            addPicture(art, "ui_btn_next.png", {0, 0}, 56);
            // The first board has no two equal neighbours. Its six tiles became the six stones
            // (5), and six new tiles fill the cells that were empty.
            addBoard(art, {140, 0}, {"3042", "5514", "5555"});
            break;
        case HelpDialog::kItems:
            addPicture(art, "ui_item_hammer.png", {-160, 10}, 96);
            addPicture(art, "ui_item_recolour.png", {0, 10}, 96);
            addPicture(art, "ui_item_picker.png", {160, 10}, 96);
            addCaption(art, "1  HAMMER", {-160, -64});
            addCaption(art, "2  RECOLOUR", {0, -64});
            addCaption(art, "3  PICKER", {160, -64});
            break;
        case HelpDialog::kKeys:
            addBoard(art, {0, 0}, {"0123", "1230", "2301"});
            // -21 is the second of the four columns and 0 the middle of the three rows, so the
            // cursor frames one tile. It is added after the board and is a little wider than a
            // tile.
            addPicture(art, "ui_cursor.png", {-21, 0}, 46);
            break;
        default: break;
    }
}

}  // namespace

HelpDialog* HelpDialog::open(gf::Node* parent, int page, int zOrder) {
    // A page outside the range opens the rules, as showPage uses the number as an index without a
    // check.
    return openOn<HelpDialog>(parent, zOrder, [page](HelpDialog& d) { d.page = page >= 0 && page < kPageCount ? page : kRules; });
}

void HelpDialog::onEnter() {
    gf::Layer::onEnter();
    if (buildCentred(helpMask, helpRoot, "help.ExportJson")) LoadLayout();
}

void HelpDialog::LoadLayout() {
    art = DialogSupport::find(helpRoot, "helpart");
    // The handler reads `page` when the button is pressed, so one handler for each direction
    // serves all pages.
    auto turn = [this](int step) {
        return [this, step](Widget*, TouchEventType t) {
            if (t != TouchEventType::Ended) return;
            Profile::playClickSound();
            // Adding kPageCount keeps the sum from going below zero, where % would give a negative
            // index: from page 0 a step back is (0 - 1 + 6) % 6 = 5, and from page 5 a step on is
            // 12 % 6 = 0.
            showPage((page + step + kPageCount) % kPageCount);
        };
    };
    DialogSupport::attach(helpRoot, "btnprev", turn(-1));
    DialogSupport::attach(helpRoot, "btnnext", turn(1));
    DialogSupport::attach(helpRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    setKeyButtons(helpRoot, {"btnnext", "btnprev", "btnclose"}, "btnclose");
    showPage(page);
}

// `p` must be from 0 to kPageCount - 1. The callers here see to it: open checks its page, and the
// buttons and keys wrap theirs.
void HelpDialog::showPage(int p) {
    page = p;
    const HelpPage& content = kPages[page];
    DialogSupport::setText(DialogSupport::find(helpRoot, "helppage"), content.title);
    // The widgets count from 1, "helpline1" to "helpline8", and the array from 0.
    for (int i = 0; i < kLines; ++i)
        DialogSupport::setText(DialogSupport::find(helpRoot, "helpline" + std::to_string(i + 1)), content.lines[i]);
    DialogSupport::setText(DialogSupport::find(helpRoot, "helpcount"),
                           std::to_string(page + 1) + " / " + std::to_string(kPageCount));
    // A layout without "helpart" still shows its texts, just no picture.
    if (!art) return;
    // Without this the pictures of the pages seen before would stay under the new one.
    art->removeAllChildren();
    drawArt(art, page);
}

// Runs before the button focus gets the key, so in this dialog Left and Right turn pages and do
// not move the focus.
bool HelpDialog::onDialogKey(int code) {
    if (code != gf::KeyCode::Left && code != gf::KeyCode::Right) return false;
    Profile::playClickSound();
    showPage((page + (code == gf::KeyCode::Left ? -1 : 1) + kPageCount) % kPageCount);
    return true;
}

void HelpDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    removeFromParent();
}
