// The player profile, the sound switches, the coin listeners and the saved boards.
#include "game/state/Profile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "engine/store/SettingsStore.h"
#include "game/base/Catalogue.h"
#include "game/base/GameEnv.h"
#include "game/platform/GlobalPlatform.h"
#include "game/platform/PlatformConfig.h"

namespace {

// Launch creates Profile and loads the profile before it fills gEnv; until then the engine's
// own services (the same ones gEnv receives) stand in.
gf::SettingsStore* store() { return gameSettings(); }
gf::Audio* audio() { return gameAudio(); }

// A stored record goes through a zero-filled 2048-byte buffer, so a short value leaves the
// missing fields 0 and bytes beyond the record are ignored.
template <class Record>
bool loadRecord(const char* key, Record& record) {
    gf::SettingsStore* s = store();
    if (!s) return false;
    auto bytes = s->getBytes(key);
    if (!bytes) return false;
    char buffer[2048] = {};
    std::memcpy(buffer, bytes->data(), std::min<std::size_t>(bytes->size(), sizeof buffer));
    std::memcpy(&record, buffer, sizeof(Record));
    return true;
}

template <class Record>
void saveRecord(const char* key, const Record& record) {
    if (gf::SettingsStore* s = store()) s->setBytes(key, std::string(reinterpret_cast<const char*>(&record), sizeof(Record)));
}

template <std::size_t N>
bool anyCell(const std::int32_t (&cells)[N]) {
    return std::any_of(std::begin(cells), std::end(cells), [](std::int32_t v) { return v != -1; });
}

// Keeps the running notifications' positions right while a listener leaves the list.
struct CursorGuard {
    std::vector<std::size_t*>& cursors;
    ~CursorGuard() { cursors.pop_back(); }
};

}  // namespace

Profile::~Profile() {
    if (s_instance == this) s_instance = nullptr;
}

Profile* Profile::getInstance() {
    if (!s_instance) {
        s_instance = new Profile();
        gf::SettingsStore* s = store();
        SoundOn = (s ? s->getInt("soundeffect", 1) : 1) == 1;
        MusicOn = (s ? s->getInt("soundmusic", 1) : 1) == 1;
    }
    return s_instance;
}

void Profile::loadData() {
    loadRecord("data", playerData);
    loadRecord("mtdata", playerMatrixData);
    updateProgressFlags();
    if (playerData.initialized == 0) {
        playerData.initialized = 1;
        playerData.coins = 500;
        // A damaged record may hold any count; one more never wraps round.
        for (std::int32_t* count : {&playerData.itemCount1, &playerData.itemCount2, &playerData.itemCount3})
            if (*count < INT32_MAX) *count += 1;
        saveData();
    }
}

void Profile::saveData() {
    saveRecord("data", playerData);
    saveRecord("mtdata", playerMatrixData);
    updateProgressFlags();
}

void Profile::updateProgressFlags() {
    matrixProgressValid = validMatrixData() || playerData.curLevel > 1;
    classicMatrixProgressValid = validClassicMatrixData();
    surviveMatrixProgressValid = validSurviveMatrixData();
}

void Profile::setCurScore(int score) {
    playerData.curScore = score;
    saveData();
}

void Profile::setCurLevel(int level) {
    playerData.curLevel = std::max(level, 0);
    saveData();
}

void Profile::setCasualGameMaxScore(int score) {
    if (score <= playerData.casualMaxScore) return;
    playerData.casualMaxScore = score;
    saveData();
}

void Profile::setClassicGameMaxScore(int score) {
    if (score <= playerData.classicMaxScore) return;
    playerData.classicMaxScore = score;
    saveData();
}

void Profile::setSurviveGameMaxScore(int score) {
    if (score <= playerData.surviveMaxScore) return;
    playerData.surviveMaxScore = score;
    saveData();
}

void Profile::setClassicCurScore(int score) {
    playerData.classicCurScore = score;
    saveData();
}

void Profile::setSurviveCurScore(int score) {
    playerData.surviveCurScore = score;
    saveData();
}

void Profile::addCoins(int delta) {
    // Summed in 64 bits so a huge delta cannot wrap round.
    long long sum = static_cast<long long>(playerData.coins) + delta;
    playerData.coins = static_cast<std::int32_t>(std::clamp<long long>(sum, 0, INT32_MAX));
    saveData();
    notifyCoinListeners();
}

void Profile::notifyCoinListeners() {
    // The end of the list is read again after every call, so a listener added meanwhile is told
    // too. The cursor stands past the listener being told; unRegisterCoinListener moves it back
    // when an earlier entry leaves, so no remaining listener is skipped or told twice.
    std::size_t next = 0;
    s_notifyCursors.push_back(&next);
    CursorGuard guard{s_notifyCursors};
    while (next < coinChangeListenerArray.size()) {
        CoinListener* listener = coinChangeListenerArray[next];
        ++next;
        listener->onCoinChange();
    }
}

int Profile::getItemCount(int item) {
    switch (item) {
        case 1: return playerData.itemCount1;
        case 2: return playerData.itemCount2;
        case 3: return playerData.itemCount3;
        default: return 0;
    }
}

void Profile::setItemCount(int item, int count) {
    switch (item) {
        case 1: playerData.itemCount1 = count; break;
        case 2: playerData.itemCount2 = count; break;
        case 3: playerData.itemCount3 = count; break;
        default: break;
    }
    saveData();
}

int Profile::getClickPattern() { return playerData.clickPattern; }

void Profile::setClickPattern(int mode) {
    playerData.clickPattern = mode;
    saveData();
}

bool Profile::checkAwardTime() {
    gf::SettingsStore* s = store();
    int y = s ? s->getInt("awardyear", 0) : 0;
    int m = s ? s->getInt("awardmonth", 0) : 0;
    int d = s ? s->getInt("awardday", 0) : 0;
    gf::LocalDate today = gf::Clock::today();
    // Due once the date, as a whole, is later than the last bonus's. A clock that moved back (or
    // a date far ahead that was taken and then corrected) gives nothing until that date has
    // passed again, so the bonus comes at most once a day whatever the clock does.
    return std::tie(today.year, today.month, today.day) > std::tie(y, m, d);
}

void Profile::writeAwardTime() {
    gf::SettingsStore* s = store();
    if (!s) return;
    gf::LocalDate today = gf::Clock::today();
    s->setInt("awardyear", today.year);
    s->setInt("awardmonth", today.month);
    s->setInt("awardday", today.day);
}

namespace {
const char* const kDealKeys[3][2] = {
    {"casualdeal", "casualdrawn"}, {"classicdeal", "classicdrawn"}, {"survivedeal", "survivedrawn"}};
}

std::uint32_t Profile::takeDeal() {
    if (rules::Deal::valid(requestedDeal)) return std::exchange(requestedDeal, 0u);
    requestedDeal = 0;
    lastGame = FinishedGame{};
    return rules::Deal::fromRandom(static_cast<std::uint32_t>(gf::Random::next()));
}

void Profile::saveDeal(int mode, const rules::Deal& deal) {
    gf::SettingsStore* s = store();
    if (!s || mode < 0 || mode > 2) return;
    s->setInt(kDealKeys[mode][0], static_cast<int>(deal.number()));
    s->setInt(kDealKeys[mode][1], static_cast<int>(deal.drawn()));
}

rules::Deal Profile::savedDeal(int mode, std::uint32_t part) {
    gf::SettingsStore* s = store();
    if (!s || mode < 0 || mode > 2) return rules::Deal(0, part);
    const int number = s->getInt(kDealKeys[mode][0], 0);
    // A damaged count is not followed into millions of draws: a board holds at most 168 tiles
    // and a survival game adds no more than that at each turn to stone.
    const int drawn = s->getInt(kDealKeys[mode][1], 0);
    if (!rules::Deal::valid(number)) return rules::Deal(0, part);
    return rules::Deal(static_cast<std::uint32_t>(number), part, drawn >= 0 && drawn <= 1000000 ? static_cast<std::uint32_t>(drawn) : 0u);
}

void Profile::reportScore() {
    GlobalPlatform::reportScore(std::string(PlatformConfig::kSurviveLeaderboard), playerData.surviveMaxScore);
    GlobalPlatform::reportScore(std::string(PlatformConfig::kClassicLeaderboard), playerData.classicMaxScore);
    GlobalPlatform::reportScore(std::string(PlatformConfig::kCasualLeaderboard), playerData.casualMaxScore);
}

void Profile::playSoundEffect(const char* file) {
    if (!SoundOn || !file) return;
    if (gf::Audio* a = audio()) a->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

namespace {
// Flips a sound switch: its volume goes to `onVolume` or 0, and the store keeps it under `key`
// as 1 or 0, flushed at once. Returns the new state.
bool flipSoundSwitch(bool& on, const char* key, float onVolume, void (gf::Audio::*setVolume)(float)) {
    on = !on;
    if (gf::Audio* a = audio()) (a->*setVolume)(on ? onVolume : 0.0f);
    if (gf::SettingsStore* s = store()) {
        s->setInt(key, on ? 1 : 0);
        s->flush();
    }
    return on;
}
}  // namespace

bool Profile::switchSound() { return flipSoundSwitch(SoundOn, "soundeffect", 0.8f, &gf::Audio::setEffectsVolume); }

bool Profile::switchMusic() { return flipSoundSwitch(MusicOn, "soundmusic", 0.2f, &gf::Audio::setMusicVolume); }

void Profile::playMusic(const char* file, bool loop) {
    gf::Audio* a = audio();
    if (!a) return;
    a->stopMusic();
    if (file) a->playMusic(file, loop);
    a->setMusicVolume(MusicOn ? 0.2f : 0.0f);
}

void Profile::registerCoinListener(CoinListener* listener) {
    if (!listener) return;
    if (std::find(coinChangeListenerArray.begin(), coinChangeListenerArray.end(), listener) !=
        coinChangeListenerArray.end())
        return;
    coinChangeListenerArray.push_back(listener);
}

void Profile::unRegisterCoinListener(CoinListener* listener) {
    auto it = std::find(coinChangeListenerArray.begin(), coinChangeListenerArray.end(), listener);
    if (it == coinChangeListenerArray.end()) return;
    auto index = static_cast<std::size_t>(it - coinChangeListenerArray.begin());
    coinChangeListenerArray.erase(it);
    for (std::size_t* cursor : s_notifyCursors)
        if (index < *cursor) --*cursor;
}

bool Profile::validMatrixData() { return anyCell(playerMatrixData.casualMatrix); }
bool Profile::validClassicMatrixData() { return anyCell(playerMatrixData.classicMatrix); }
bool Profile::validSurviveMatrixData() { return anyCell(playerMatrixData.surviveMatrix); }

void Profile::resetMatrixData() {
    std::fill(std::begin(playerMatrixData.casualMatrix), std::end(playerMatrixData.casualMatrix), -1);
    matrixProgressValid = false;
}

void Profile::resetClassicMatrixData() {
    std::fill(std::begin(playerMatrixData.classicMatrix), std::end(playerMatrixData.classicMatrix), -1);
}

void Profile::resetSurviveMatrixData() {
    std::fill(std::begin(playerMatrixData.surviveMatrix), std::end(playerMatrixData.surviveMatrix), -1);
}

int Profile::getMotionSetting() {
    gf::SettingsStore* s = store();
    const int setting = s ? s->getInt("reducedmotion", -1) : -1;
    return setting == 0 || setting == 1 ? setting : -1;
}

void Profile::setMotionSetting(int setting) {
    if (gf::SettingsStore* s = store()) s->setInt("reducedmotion", setting == 0 || setting == 1 ? setting : -1);
    applyMotionSetting();
}

void Profile::applyMotionSetting() {
    const int setting = getMotionSetting();
    if (gf::Engine* e = gf::Engine::get()) e->setReducedMotion(setting == 1 || (setting == -1 && systemPrefersReducedMotion));
}

bool Profile::reducedMotion() {
    gf::Engine* e = gf::Engine::get();
    return e && e->reducedMotion();
}

int Profile::getLanguageSetting() {
    gf::SettingsStore* s = store();
    const int setting = s ? s->getInt("language", -1) : -1;
    return setting >= 0 && setting < static_cast<int>(gameLanguages().size()) ? setting : -1;
}

void Profile::setLanguageSetting(int setting) {
    const bool known = setting >= 0 && setting < static_cast<int>(gameLanguages().size());
    if (gf::SettingsStore* s = store()) s->setInt("language", known ? setting : -1);
}

std::string Profile::language() {
    if (!languageForThisRun.empty()) return languageOf(languageForThisRun);
    const int setting = getLanguageSetting();
    if (setting >= 0) return gameLanguages()[static_cast<std::size_t>(setting)];
    return languageOf(systemLanguage);
}

int Profile::getThemeSetting() {
    gf::SettingsStore* s = store();
    const int setting = s ? s->getInt("theme", -1) : -1;
    return setting >= 0 && setting <= 2 ? setting : -1;
}

void Profile::setThemeSetting(int setting) {
    if (gf::SettingsStore* s = store()) s->setInt("theme", setting >= 0 && setting <= 2 ? setting : -1);
}

int Profile::theme() {
    if (themeForThisRun >= 0 && themeForThisRun <= 2) return themeForThisRun;
    const int setting = getThemeSetting();
    if (setting >= 0) return setting;
    return systemTheme >= 0 && systemTheme <= 2 ? systemTheme : 0;
}

void Profile::resetForTests() {
    if (s_instance) s_instance->release();
    s_instance = nullptr;
    playerData = PlayerData{};
    playerMatrixData = SavedBoards{};
    matrixProgressValid = classicMatrixProgressValid = surviveMatrixProgressValid = false;
    SoundOn = MusicOn = true;
    systemPrefersReducedMotion = false;
    systemTheme = 0;
    themeForThisRun = -1;
    themeInUse = 0;
    systemLanguage.clear();
    languageForThisRun.clear();
    if (gf::Engine* e = gf::Engine::get()) e->setReducedMotion(false);
    coinChangeListenerArray.clear();
    s_notifyCursors.clear();
    requestedDeal = 0;
    linkedDeal.reset();
}
