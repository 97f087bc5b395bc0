// The daily deal's record.
#include "game/state/DailyRecord.h"

#include "engine/core/Services.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GameEnv.h"

namespace {
gf::SettingsStore* store() { return gameSettings(); }
int read(const char* key, int fallback) { return store() ? store()->getInt(key, fallback) : fallback; }
void write(const char* key, int value) {
    if (store()) store()->setInt(key, value);
}
}  // namespace

std::int64_t DailyRecord::today() {
    const gf::LocalDate date = gf::Clock::todayUtc();
    return rules::daysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
}

rules::DealId DailyRecord::todaysDeal() { return rules::dailyDeal(today()); }

bool DailyRecord::isTodaysDeal(std::uint32_t dealNumber) { return dealNumber != 0 && dealNumber == todaysDeal().number; }

DailyResult DailyRecord::load() {
    DailyResult r;
    r.day = read("dailyday", -1);
    r.streak = std::max(0, read("dailystreak", 0));
    r.bestStreak = std::max(r.streak, read("dailybeststreak", 0));
    r.score = std::max(0, read("dailyscore", 0));
    r.undo = read("dailyundo", 0) != 0;
    return r;
}

int DailyRecord::currentStreak() {
    const DailyResult r = load();
    return r.day >= today() - 1 && r.day <= today() ? r.streak : 0;
}

DailyResult DailyRecord::finish(int score, bool usedUndo) {
    DailyResult r = load();
    const std::int64_t now = today();
    if (r.day == now) return r;  // the day's result is its first game
    r.streak = r.day == now - 1 ? r.streak + 1 : 1;
    r.bestStreak = std::max(r.bestStreak, r.streak);
    r.day = now;
    r.score = score;
    r.undo = usedUndo;
    write("dailyscore", score);
    write("dailyundo", usedUndo ? 1 : 0);
    write("dailystreak", r.streak);
    write("dailybeststreak", r.bestStreak);
    // The day last, so that a store cut short before it keeps yesterday's whole record.
    write("dailyday", static_cast<int>(now));
    return r;
}

void DailyRecord::setClassicUndo(bool used) {
    if (classicUndo() != used) write("classicundo", used ? 1 : 0);
}

bool DailyRecord::classicUndo() { return read("classicundo", 0) != 0; }

std::string DailyRecord::shareText(std::int64_t day, int score, int par, bool usedUndo) {
    std::string text = "glimmerFold daily " + rules::civilDateText(day) + ": " + std::to_string(score);
    if (par > 0) text += " (par " + std::to_string(par) + ")";
    if (usedUndo) text += ", played with undo";
    return text;
}
