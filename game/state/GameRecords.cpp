// The high-score tables and statistics in the settings store.
#include "game/state/GameRecords.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GameEnv.h"

namespace {

// The stored layout: count, played, total (low and high 32 bits), best, longest run, then ten
// entries of score, date, deal and level.
constexpr int kHeader = 6;
constexpr int kFields = kHeader + ModeRecords::kTableSize * 4;

gf::SettingsStore* store() {
    if (gEnv->settingsStore) return gEnv->settingsStore;
    if (gf::Engine* e = gf::Engine::get()) return e->getSettingsStore();
    return nullptr;
}

}  // namespace

const char* GameRecords::key(int mode) {
    static const char* const kKeys[3] = {"casualscores", "classicscores", "survivescores"};
    return mode >= 0 && mode <= 2 ? kKeys[mode] : nullptr;
}

ModeRecords GameRecords::load(int mode) {
    ModeRecords r;
    gf::SettingsStore* s = store();
    const char* k = key(mode);
    if (!s || !k) return r;
    auto bytes = s->getBytes(k);
    if (!bytes) return r;
    std::int32_t v[kFields] = {};
    std::memcpy(v, bytes->data(), std::min(bytes->size(), sizeof v));
    r.played = std::max(v[1], 0);
    const std::uint64_t total = static_cast<std::uint32_t>(v[2]) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v[3])) << 32);
    r.totalScore = static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX));
    r.bestScore = std::max(v[4], 0);
    r.longestRun = std::max(v[5], 0);
    const int count = std::clamp(v[0], 0, ModeRecords::kTableSize);
    for (int i = 0; i < count; ++i) {
        const std::int32_t* e = v + kHeader + 4 * i;
        if (e[0] < 0) continue;
        r.best[static_cast<std::size_t>(r.count++)] = {e[0], e[1], std::max(e[2], 0), std::max(e[3], 0)};
    }
    std::stable_sort(r.best.begin(), r.best.begin() + r.count,
                     [](const ScoreEntry& a, const ScoreEntry& b) { return a.score > b.score; });
    return r;
}

int GameRecords::record(int mode, std::int32_t score, std::uint32_t deal, std::int32_t levelReached) {
    const char* k = key(mode);
    gf::SettingsStore* s = store();
    if (!k || !s) return 0;
    ModeRecords r = load(mode);
    score = std::max(score, 0);
    if (r.played < INT32_MAX) ++r.played;
    r.totalScore = r.totalScore > INT64_MAX - score ? INT64_MAX : r.totalScore + score;
    r.bestScore = std::max(r.bestScore, score);
    if (mode == 0) r.longestRun = std::max(r.longestRun, std::max(levelReached - 1, 0));

    const gf::LocalDate today = gf::Clock::today();
    const ScoreEntry entry{score, today.year * 10000 + today.month * 100 + today.day,
                           static_cast<std::int32_t>(std::min<std::uint32_t>(deal, INT32_MAX)), mode == 0 ? levelReached : 0};
    int place = 0;
    auto end = r.best.begin() + r.count;
    auto at = std::upper_bound(r.best.begin(), end, score, [](std::int32_t v, const ScoreEntry& e) { return v > e.score; });
    if (at != r.best.end()) {
        place = static_cast<int>(at - r.best.begin()) + 1;
        std::move_backward(at, std::min(end, r.best.end() - 1), std::min(end + 1, r.best.end()));
        *at = entry;
        r.count = std::min(r.count + 1, ModeRecords::kTableSize);
    }

    std::int32_t v[kFields] = {};
    v[0] = r.count;
    v[1] = r.played;
    v[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.totalScore)));
    v[3] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.totalScore) >> 32));
    v[4] = r.bestScore;
    v[5] = r.longestRun;
    for (int i = 0; i < r.count; ++i) {
        const ScoreEntry& e = r.best[static_cast<std::size_t>(i)];
        std::int32_t* out = v + kHeader + 4 * i;
        out[0] = e.score, out[1] = e.date, out[2] = e.deal, out[3] = e.level;
    }
    s->setBytes(k, std::string(reinterpret_cast<const char*>(v), sizeof v));
    return place;
}
