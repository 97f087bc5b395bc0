// The result screen.
#include "game/dialogs/ResultDialog.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/ModeScenes.h"
#include "game/base/VisibleRect.h"
#include "game/board/DealPar.h"
#include "game/platform/GlobalPlatform.h"
#include "game/dialogs/ScoresDialog.h"
#include "rules/Deal.h"
#include "game/state/DailyRecord.h"
#include "game/state/Profile.h"
#include "game/state/ScoreClient.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

// Shows a finished game's score, best score and deal as a scene of its own, and fills in two late
// answers as they come. createScene copies the game into the layer before adding it to the scene,
// because onEnter builds the screen from those fields. LoadLayout then fills the widgets, joins
// the coin listeners and, where the mode calls for it, looks for the online rank and the best
// found score frame by frame. Both checks cancel their own schedule once their line is settled.
gf::Scene* ResultDialog::createScene(const FinishedGame& finished) {
    gf::Scene* scene = gf::Scene::create();
    if (ResultDialog* layer = create()) {
        layer->resultMode = finished.mode;
        layer->finalScore = finished.finalScore;
        layer->deal = finished.deal;
        layer->place = finished.place;
        layer->daily = finished.daily;
        layer->usedUndo = finished.usedUndo;
        scene->addChild(layer);
    }
    return scene;
}

gf::Scene* ResultDialog::createScene(int resultMode, int finalScore) {
    FinishedGame finished;
    finished.mode = resultMode;
    finished.finalScore = finalScore;
    return createScene(finished);
}

gf::Scene* ResultDialog::show(const FinishedGame& finished) {
    gf::Scene* scene = createScene(finished);
    if (gf::Engine* engine = gf::Engine::get()) engine->replaceScene(scene, 0.5f);
    return scene;
}

gf::Scene* ResultDialog::show(int resultMode, int finalScore) {
    gf::Scene* scene = createScene(resultMode, finalScore);
    if (gf::Engine* engine = gf::Engine::get()) engine->replaceScene(scene, 0.5f);
    return scene;
}

// onExit has normally left the listeners by now; this covers a layer destroyed without it. So
// unRegisterCoinListener must accept a listener that has already left or never joined.
ResultDialog::~ResultDialog() { Profile::unRegisterCoinListener(this); }

void ResultDialog::onEnter() {
    gf::Layer::onEnter();
    InitMenu();
}

void ResultDialog::onExit() {
    Profile::unRegisterCoinListener(this);
    gf::Layer::onExit();
}

void ResultDialog::InitMenu() {
    buildFrame(resultMask, "layermask.png", 90);
    LoadLayout();
}

// A false answer from loadLayoutOnce ends the method only when resultRoot is set, so that a second
// entry does not show the ad or wire the buttons again. With no root the rest still runs, down to
// the background, which is why the widget pointers dereferenced here are tested first.
void ResultDialog::LoadLayout() {
    // Shown once; without its layout the screen still shows its background and plays on.
    if (!loadLayoutOnce(resultMask, resultRoot, "jiesuan.ExportJson") && resultRoot) return;
    GlobalPlatform::showFullAd();

    fitPanel(DialogSupport::find(resultRoot, "middle"));

    DialogSupport::attach(resultRoot, "btnnext", [this](Widget* s, TouchEventType t) { onBtnSuccessNextLevel(s, t); });
    DialogSupport::attach(resultRoot, "btnrestart", [this](Widget* s, TouchEventType t) { onBtnRestart(s, t); });
    DialogSupport::attach(resultRoot, "btnshare", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    setKeyButtons(resultRoot, {"btnrestart", "btnlink", "btnshare", "btnnext"}, "btnshare");

    Profile::registerCoinListener(this);

    // The glow behind the button turns slowly, unless the screen is to move less.
    Widget* shareBackground = DialogSupport::find(resultRoot, "btnsharebg");
    // 360 degrees in 18 seconds make 20 degrees a second.
    if (shareBackground && !Profile::reducedMotion())
        shareBackground->runAction(gf::RepeatForever::create(gf::RotateBy::create(18, 360)));

    if (auto* title = dynamic_cast<gf::ui::ImageView*>(DialogSupport::find(resultRoot, "Image_subtype"))) {
        static const char* const kTitles[] = {"mode_wenzi_casual.png", "mode_wenzi_classic.png",
                                              "mode_wenzi_survival.png"};
        // The range test guards the index into kTitles; for another mode the layout's own picture
        // stays.
        if (resultMode >= 0 && resultMode <= 2) title->loadTexture(kTitles[resultMode], true);
    }

    bestLabel = DialogSupport::find(resultRoot, "remainingcount");
    if (Widget* score = DialogSupport::find(resultRoot, "score")) DialogSupport::setNumber(score, finalScore);
    if (Widget* number = DialogSupport::find(resultRoot, "dealnumber")) {
        number->setVisible(rules::Deal::valid(deal));
        DialogSupport::setText(number, dealLine());
    }
    if (Widget* link = DialogSupport::attach(resultRoot, "btnlink", [this](Widget* s, TouchEventType t) { onBtnLink(s, t); }))
        link->setVisible(rules::Deal::valid(deal));
    if (Widget* mark = DialogSupport::find(resultRoot, "newrecord")) {
        mark->setVisible(place > 0);
        DialogSupport::setText(mark, place == 1 ? "NEW BEST SCORE!" : "NEW HIGH SCORE  #" + std::to_string(place));
    }

    // The leaderboard's answer to this game, when it takes part: looked for every frame.
    if (resultMode == kModeClassic && !ScoreClient::playerName().empty()) {
        // Scheduled before the direct call, so that showRank can cancel the schedule at once if
        // the line is already settled. The direct call fills the line without waiting for a frame.
        schedule([this](float) { showRank(); }, 0, "rank");
        showRank();
    }

    if (resultMode == kModeClassic || resultMode == kModeSurvive) {
        // Here the direct call comes first, and the frame check is set up only if it found no
        // outcome for this score.
        showBestFound();
        if (!bestFoundShown) schedule([this](float) { showBestFound(); }, 0, "bestfound");
    }

    const PlayerData& p = Profile::playerData;
    // Mode 2 takes the survival best, 1 the classic best, and any other number falls to the casual
    // best.
    int best = resultMode == 2 ? p.surviveMaxScore : resultMode == 1 ? p.classicMaxScore : p.casualMaxScore;
    if (bestLabel) DialogSupport::setNumber(bestLabel, best);

    background_ = DialogSupport::addBackground(this);
}

void ResultDialog::laidOut() { screen::cover(background_); }

// bestFoundShown lets the label be filled once. It is set before the label is looked up, so a
// layout without one ends the search too. An outcome counts only if its score equals finalScore:
// after a game of 900 points an outcome stored for 850 is passed over, and the next frame looks
// again.
void ResultDialog::showBestFound() {
    if (bestFoundShown) return;
    const std::optional<DealPar::Outcome> outcome = DealPar::lastOutcome();
    if (!outcome || outcome->score != finalScore) return;
    bestFoundShown = true;
    unschedule("bestfound");
    auto* label = dynamic_cast<gf::ui::Text*>(DialogSupport::find(resultRoot, "bestfound"));
    if (!label) return;
    label->setVisible(true);
    if (outcome->beat) {
        // Better than anything found on this deal: the player's score is the best found now.
        DialogSupport::setText(label, "beat best found " + std::to_string(outcome->bestFound) + "!");
        label->setTextColor({255, 214, 64, 255});
        // Up to 1.15 and back in 0.35 s each, so one beat lasts 0.7 s.
        label->runAction(gf::RepeatForever::create(
            gf::Sequence::create({gf::ScaleTo::create(0.35, 1.15f), gf::ScaleTo::create(0.35, 1.0f)})));
        Profile::playSoundEffect("plinkett2_youximubiaodacheng.mp3");
    } else {
        DialogSupport::setText(label, "best found " + std::to_string(outcome->bestFound));
    }
}

void ResultDialog::showRank() {
    ScoreClient::poll();
    const auto ranked = ScoreClient::lastRanked();
    auto* label = dynamic_cast<gf::ui::Text*>(DialogSupport::find(resultRoot, "rank"));
    if (!label) return;
    label->setVisible(true);
    // Both the deal and the score must match, or the rank of another game could be shown here.
    if (ranked && ranked->deal == dealId().text() && ranked->score == finalScore) {
        DialogSupport::setText(label, "ONLINE RANK #" + std::to_string(ranked->rank));
        unschedule("rank");
        return;
    }
    // Tested after the rank, so an answer for this game wins over the note. Undo settles the line
    // for a daily game only; a plain deal played with undo goes on waiting.
    if (daily && usedUndo) {
        DialogSupport::setText(label, "NOT RANKED: PLAYED WITH UNDO");
        unschedule("rank");
        return;
    }
    // Not settled yet: the schedule stays, and the line is empty while nothing is waiting to be
    // sent.
    DialogSupport::setText(label, ScoreClient::waiting() > 0 ? "SENDING TO THE LEADERBOARD..." : "");
}

rules::DealId ResultDialog::dealId() const { return rules::DealId{rules::DealId::kCurrentVersion, deal}; }

std::string ResultDialog::dealLine() const {
    if (!daily) return "DEAL " + dealId().text();
    std::string line = "DAILY " + rules::civilDateText(DailyRecord::today()) + "  STREAK " + std::to_string(DailyRecord::currentStreak());
    return usedUndo ? line + "  (UNDO)" : line;
}

std::string ResultDialog::shareText() const {
    const std::optional<DealPar::Outcome> outcome = DealPar::lastOutcome();
    // 0 stands for no par: there is no outcome, or it belongs to another score. With a best found
    // of 1350 the text of a plain deal ends in (par 1350); with 0 that part is left out.
    const int par = outcome && outcome->score == finalScore ? outcome->bestFound : 0;
    if (daily) return DailyRecord::shareText(DailyRecord::today(), finalScore, par, usedUndo);
    std::string text = "glimmerFold deal " + dealId().text() + ": " + std::to_string(finalScore);
    return par > 0 ? text + " (par " + std::to_string(par) + ")" : text;
}

void ResultDialog::onBtnLink(Widget*, TouchEventType type) {
    // The deal is tested here too, not just through the button's visibility, so no link is built
    // from an invalid number.
    if (type != TouchEventType::Ended || !rules::Deal::valid(deal)) return;
    Profile::playClickSound();
    const std::string how = GlobalPlatform::shareResult(shareText(), GlobalPlatform::dealLink(dealId().text()));
    if (Widget* link = DialogSupport::find(resultRoot, "btnlink"))
        if (auto* button = dynamic_cast<gf::ui::Button*>(link); button && how == "copied") button->setTitleText("COPIED");
}

void ResultDialog::onCoinChange() {
    DialogSupport::setNumber(DialogSupport::find(resultRoot, "jinbicount"), Profile::playerData.coins);
}

void ResultDialog::onBtnRestart(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    // An unknown mode, or a layer that fails to build, leaves the result on screen.
    gf::Layer* layer = createModeLayer(resultMode);
    if (!layer) return;
    gf::Engine::get()->replaceScene(createSceneWith(layer), 0.5f);
}

void ResultDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    gf::Engine::get()->replaceScene(createMenuScene(), 0.6f);
}

void ResultDialog::onBtnSuccessNextLevel(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    Profile::reportScore();
    GlobalPlatform::showLeaderboards();
    // Without a phone's leaderboards, the game's own tables, on this mode's tab.
    if (!GlobalPlatform::hasLeaderboards()) ScoresDialog::open(this, resultMode);
}

// Without Ctrl the key is left alone and false comes back. Ctrl+C answers true even for an invalid
// deal, when nothing is put on the clipboard.
bool ResultDialog::onDialogKey(int keyCode) {
    gf::Engine* e = gf::Engine::get();
    if (!e || !e->isKeyDown(gf::KeyCode::Ctrl)) return false;
    if (keyCode == gf::KeyCode::letter('n')) {
        keyFocus_.pressNamed("btnrestart");
        return true;
    }
    if (keyCode == gf::KeyCode::letter('c')) {
        if (rules::Deal::valid(deal)) gf::Clipboard::setText(GlobalPlatform::dealLink(dealId().text()));
        return true;
    }
    return false;
}
