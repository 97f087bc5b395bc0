// The high-score tables.
#include "game/dialogs/ScoresDialog.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "game/base/DialogSupport.h"
#include "game/state/DailyRecord.h"
#include "game/state/Profile.h"
#include "game/state/GameRecords.h"
#include "game/platform/GlobalPlatform.h"
#include "rules/Deal.h"
#include "rules/DealId.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {

// Draws the stored high-score tables of three modes and an online view, one tab at a time, in a
// body that is emptied and filled anew on each change. The tab names stand in the order of the
// mode numbers, so an index into kTabs is also the mode given to showMode. The first display, the
// tab buttons and chooseName all go through showMode, which draws the records or hands over to
// showOnline. Online answers come later through ScoreClient::poll and redraw their own column; a
// token replaced at every tab change keeps late ones out.
const char* const kTabs[4] = {"tablevel", "tabclassic", "tabsurvival", "tabonline"};

// A line of the table: text at x (design units from the panel's centre), aligned right or left.
void addCell(gf::Node* body, const std::string& text, float x, float y, float size, gf::Color4B colour, int align) {
    gf::ui::Text* t = gf::ui::Text::create(text, size);
    if (!t) return;
    t->setTextColor(colour);
    t->setAlignment(align);
    // A box of its own, wide enough for any figure, so that the line keeps its size.
    // It stays inside the panel (290 units either side of its centre).
    const float width = align == 1 ? 540.0f : align == 2 ? std::min(170.0f, 290.0f + x) : std::min(170.0f, 290.0f - x);
    // The anchor below makes x the right edge for align 2, the left edge for 0 and the centre for
    // 1, and the width follows from that. The place column, right-aligned at -236, gets min(170,
    // 290 - 236) = 54; a date starting at -10 gets min(170, 300) = 170.
    t->setTextBox({width, size * 1.4f});
    t->setAnchorPoint({align == 2 ? 1.0f : align == 0 ? 0.0f : 0.5f, 0.5f});
    t->setPosition(x, y);
    body->addChild(t);
}

// 20240315 gives 2024, then 202403 % 100 = 3, then 15, printed as 2024-03-15; zero or less means
// no date. Even the largest int prints 12 characters, which the buffer holds.
std::string dateText(int yyyymmdd) {
    if (yyyymmdd <= 0) return "-";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return buffer;
}

}  // namespace

ScoresDialog* ScoresDialog::open(gf::Node* parent, int mode, int zOrder) {
    // A mode outside 0 to kOnline opens the classic table, mode 1.
    return openOn<ScoresDialog>(parent, zOrder, [mode](ScoresDialog& d) { d.mode = mode >= 0 && mode <= kOnline ? mode : 1; });
}

void ScoresDialog::onEnter() {
    gf::Layer::onEnter();
    if (buildCentred(scoresMask, scoresRoot, "scores.ExportJson")) LoadLayout();
}

void ScoresDialog::LoadLayout() {
    body = DialogSupport::find(scoresRoot, "scorebody");
    for (int m = 0; m < 4; ++m)
        DialogSupport::attach(scoresRoot, kTabs[m], [this, m](Widget*, TouchEventType t) {
            if (t != TouchEventType::Ended) return;
            Profile::playClickSound();
            showMode(m);
        });
    DialogSupport::attach(scoresRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    DialogSupport::attach(scoresRoot, "btnname", [this](Widget*, TouchEventType t) {
        if (t != TouchEventType::Ended) return;
        Profile::playClickSound();
        chooseName();
    });
    setKeyButtons(scoresRoot, {"tablevel", "tabclassic", "tabsurvival", "tabonline", "btnname", "btnclose"}, "btnclose");
    showMode(mode);
}

void ScoresDialog::showMode(int m) {
    mode = m;
    for (int k = 0; k < 4; ++k)
        DialogSupport::setButtonImage(DialogSupport::find(scoresRoot, kTabs[k]), k == m ? "ui_btn_tab_on.png" : "ui_btn_tab.png");
    if (Widget* name = DialogSupport::find(scoresRoot, "btnname")) name->setVisible(m == kOnline);
    unschedule("online");
    alive_ = std::make_shared<int>(0);  // answers asked for by another tab are not shown here
    if (!body) return;
    body->removeAllChildren();
    if (m == kOnline) {
        showOnline();
        return;
    }
    const ModeRecords r = GameRecords::load(m);
    const gf::Color4B head{143, 200, 255, 255}, plain{230, 236, 255, 255}, gold{255, 214, 90, 255};
    // Only this table has a level column. To make room for it at -40, the score moves from -80 to
    // -110 and the date from -50 to -10.
    const bool levels = m == 0;
    // Columns: place, score, (level,) date, deal.
    const float xPlace = -236, xScore = levels ? -110 : -80, xLevel = -40, xDate = levels ? -10 : -50, xDeal = 262;
    float y = 262;
    addCell(body, "#", xPlace, y, 22, head, 2);
    addCell(body, "SCORE", xScore, y, 22, head, 2);
    if (levels) addCell(body, "LEVEL", xLevel, y, 22, head, 2);
    addCell(body, "DATE", xDate, y, 22, head, 0);
    addCell(body, "DEAL", xDeal, y, 22, head, 2);
    for (int i = 0; i < ModeRecords::kTableSize; ++i) {
        y -= 38;
        const gf::Color4B c = i == 0 ? gold : plain;
        addCell(body, std::to_string(i + 1), xPlace, y, 22, c, 2);
        // Lines past r.count keep their place number and a dash, so the totals below stand at the
        // same height however few games are stored.
        if (i >= r.count) {
            addCell(body, "-", xScore, y, 22, head, 2);
            continue;
        }
        const ScoreEntry& e = r.best[static_cast<std::size_t>(i)];
        addCell(body, std::to_string(e.score), xScore, y, 22, c, 2);
        if (levels) addCell(body, std::to_string(e.level), xLevel, y, 22, c, 2);
        addCell(body, dateText(e.date), xDate, y, 22, c, 0);
        addCell(body, e.deal > 0 ? std::to_string(e.deal) : "-", xDeal, y, 22, c, 2);
    }
    y -= 62;
    // Rounded to the nearest whole number, halves away from zero: 1234.5 becomes 1235.
    const long long average = std::llround(r.averageScore());
    addCell(body, "GAMES PLAYED  " + std::to_string(r.played), 0, y, 26, plain, 1);
    y -= 40;
    addCell(body, "AVERAGE  " + std::to_string(average) + "     BEST  " + std::to_string(r.bestScore), 0, y, 26, plain, 1);
    if (m == 1) {
        // The daily deal is a classic game: its streak is a classic record.
        const DailyResult daily = DailyRecord::load();
        y -= 40;
        addCell(body, "DAILY STREAK  " + std::to_string(DailyRecord::currentStreak()) + "     LONGEST  " + std::to_string(daily.bestStreak),
                0, y, 26, plain, 1);
    }
    if (levels) {
        y -= 40;
        addCell(body, "LONGEST RUN  " + std::to_string(r.longestRun) + (r.longestRun == 1 ? " LEVEL" : " LEVELS"), 0, y, 26,
                plain, 1);
    }
}

// Needs what showMode has just prepared: an existing, emptied body and a new token in alive_. The
// name line is drawn before the service test, so it shows even without a service.
void ScoresDialog::showOnline() {
    const gf::Color4B head{143, 200, 255, 255}, plain{230, 236, 255, 255};
    const std::string name = ScoreClient::playerName();
    addCell(body, name.empty() ? "CHOOSE A NAME TO TAKE PART" : "PLAYING AS " + name, 0, -330, 24, plain, 1);
    if (!ScoreClient::hasTransport() || ScoreClient::serviceUrl().empty()) {
        addCell(body, "NO SCORE SERVICE (--scores-url)", 0, 200, 24, head, 1);
        return;
    }
    // The last classic game's deal, else the classic board in play; and today's daily deal.
    const FinishedGame& last = Profile::lastGame;
    const std::uint32_t number = last.mode == 1 && last.deal ? last.deal : Profile::savedDeal(1, 0).number();
    const std::string daily = DailyRecord::todaysDeal().text();
    struct Board {
        int column;
        std::string title, deal;
    };
    std::vector<Board> boards;
    // When this deal is today's daily one, both columns would show the same board, so it is left
    // out and the daily board takes column 0.
    if (rules::Deal::valid(number) && rules::DealId{1, number}.text() != daily)
        boards.push_back({0, "DEAL " + rules::DealId{1, number}.text(), rules::DealId{1, number}.text()});
    boards.push_back({boards.empty() ? 0 : 1, "DAILY " + rules::civilDateText(DailyRecord::today()), daily});
    // Counted before the first request, since each callback takes one off; set later, an answer
    // that came at once would be missed in the count.
    boardsAwaited_ = static_cast<int>(boards.size());
    boardsUnanswered_ = false;
    for (const Board& b : boards) {
        showOnlineBoard(b.column, b.title, std::vector<OnlineScore>{}, true);
        // A weak pointer does not keep the token alive: it expires once showMode replaces alive_
        // or the dialog is destroyed. The callback must test it before it touches a member,
        // because this may be gone by then.
        std::weak_ptr<int> alive = alive_;
        ScoreClient::fetchBoard(b.deal, 10, [this, alive, b](std::optional<std::vector<OnlineScore>> scores) {
            if (alive.expired()) return;  // the dialog or its tab is gone
            --boardsAwaited_;
            if (!scores) boardsUnanswered_ = true;
            showOnlineBoard(b.column, b.title, scores, false);
        });
    }
    // The answers come through the transport, looked for every frame until both are in.
    schedule([this](float) {
        ScoreClient::poll();
        if (boardsAwaited_ <= 0) unschedule("online");
    }, 0, "online");
}

void ScoresDialog::showOnlineBoard(int column, const std::string& title, const std::optional<std::vector<OnlineScore>>& scores,
                                      bool waiting) {
    if (!body) return;
    const gf::Color4B head{143, 200, 255, 255}, plain{230, 236, 255, 255}, gold{255, 214, 90, 255};
    // A column of its own: its lines are made anew when its answer comes.
    const std::string columnName = "online" + std::to_string(column);
    if (gf::Node* old = body->getChildByName(columnName)) old->removeFromParent();
    gf::Node* lines = gf::Node::create();
    lines->setName(columnName);
    body->addChild(lines);
    const float x = column == 0 ? -140 : 140;
    float y = 200;  // below the tabs
    addCell(lines, title, x, y, 22, head, 1);
    // waiting is tested first, because the empty list passed with it would otherwise read as NO
    // SCORES YET. A missing list means no answer, an empty one a board without scores.
    if (waiting || !scores || scores->empty()) {
        addCell(lines, waiting ? "..." : !scores ? "NO ANSWER" : "NO SCORES YET", x, y - 80, 22, head, 1);
        return;
    }
    for (const OnlineScore& s : *scores) {
        y -= 40;
        // Names are cut to what the column holds (whole characters of UTF-8).
        std::string name = s.name;
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The
        // first loop stops right behind the first byte of the tenth character, and the second
        // takes in the rest of it. For eleven letters of two bytes each, cut is 19 and then 20; as
        // 20 is less than 22, ten letters and the dots remain. Ten such letters stay whole.
        std::size_t chars = 0, cut = 0;
        for (; cut < name.size() && chars < 10; ++cut)
            if ((static_cast<unsigned char>(name[cut]) & 0xc0) != 0x80) ++chars;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) ++cut;
        if (cut < name.size()) name = name.substr(0, cut) + "...";
        const gf::Color4B c = s.rank == 1 ? gold : plain;
        addCell(lines, std::to_string(s.rank), x - 120, y, 22, c, 2);
        addCell(lines, name, x - 100, y, 22, c, 0);
        addCell(lines, std::to_string(s.score), x + 120, y, 22, c, 2);
    }
}

void ScoresDialog::chooseName() {
    const std::string name = GlobalPlatform::askPlayerName(ScoreClient::playerName());
    // An unchanged name is not set again. Either way the tab is drawn anew, which shuts out
    // answers to earlier requests.
    if (name != ScoreClient::playerName()) ScoreClient::setPlayerName(name);
    showMode(kOnline);
}

void ScoresDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    removeFromParent();
}
