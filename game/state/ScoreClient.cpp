// The outbox of submissions and the service's boards.
#include "game/state/ScoreClient.h"

#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GameEnv.h"

namespace {

using nlohmann::json;

ScoreTransport* gTransport = nullptr;
bool gSending = false;
std::optional<ScoreClient::Ranked> gLastRanked;
std::string gLastRefusal;

std::string readText(const char* key) {
    gf::SettingsStore* s = gameSettings();
    const auto bytes = s ? s->getBytes(key) : std::nullopt;
    return bytes ? *bytes : std::string();
}
void writeText(const char* key, const std::string& text) {
    if (gf::SettingsStore* s = gameSettings()) s->setBytes(key, text);
}

json outbox() {
    json list = json::parse(readText("scoresoutbox"), nullptr, false);
    return list.is_array() ? list : json::array();
}
void saveOutbox(const json& list) { writeText("scoresoutbox", list.dump()); }

// A key no other submission has: 128 random bits.
std::string freshKey() {
    std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::string key = "g";
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = device();
        for (int n = 0; n < 8; ++n) key += hex[(word >> (4 * n)) & 15];
    }
    return key;
}

// The service's answer to a submission it took: {"score", "rank", "deal"}.
// An answer of another shape (a proxy's page, a service of another version) is none.
void noteRanked(const std::string& body) {
    try {
        const json reply = json::parse(body, nullptr, false);
        if (!reply.is_object() || !reply.contains("rank")) return;
        gLastRanked = ScoreClient::Ranked{reply.value("deal", std::string()), reply.value("score", 0L), reply.at("rank").get<long>()};
    } catch (const json::exception&) {
    }
}

}  // namespace

void ScoreClient::setTransport(ScoreTransport* transport) {
    gTransport = transport;
    gSending = false;
}
bool ScoreClient::hasTransport() { return gTransport != nullptr; }

std::string ScoreClient::playerName() { return readText("scoresname"); }
void ScoreClient::setPlayerName(const std::string& name) { writeText("scoresname", name); }

std::string ScoreClient::serviceUrl() {
    std::string url = readText("scoresurl");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}
void ScoreClient::setServiceUrl(const std::string& url) { writeText("scoresurl", url); }

bool ScoreClient::submit(const std::string& dealId, const std::vector<std::pair<int, int>>& taps) {
    const std::string name = playerName();
    if (name.empty()) return false;
    json moves = json::array();
    for (const auto& [row, col] : taps) moves.push_back({row, col});
    json list = outbox();
    // A service that never answers does not make the store grow without end: the oldest go.
    constexpr std::size_t kMostWaiting = 100;
    while (list.size() >= kMostWaiting) list.erase(list.begin());
    // The key is made once, here, and kept with the submission: every try sends the same one.
    list.push_back(json{{"mode", "classic"}, {"deal", dealId}, {"moves", moves}, {"name", name}, {"id", freshKey()}});
    saveOutbox(list);
    flush();
    return true;
}

void ScoreClient::flush() {
    if (!gTransport || gSending || serviceUrl().empty()) return;
    const json list = outbox();
    if (list.empty()) return;
    const json first = list[0];
    gSending = true;
    gTransport->send("POST", serviceUrl() + "/api/v1/scores", first.dump(), [id = first.value("id", std::string())](const ScoreAnswer& answer) {
        gSending = false;
        // Refused for what it is (bad, or its key reused): it would be refused again. Anything
        // else (no answer, busy, no service at that address) leaves it for the next try.
        const bool refused = answer.status == 400 || answer.status == 409 || answer.status == 413;
        if (answer.status != 200 && !refused) return;
        if (answer.status == 200) {
            noteRanked(answer.body);
        } else {
            const json reply = json::parse(answer.body, nullptr, false);
            gLastRefusal = reply.is_object() && reply.contains("error") && reply["error"].is_string() ? reply["error"].get<std::string>()
                                                                                                     : answer.body.substr(0, 200);
            gf::logPrint(gf::LogPriority::Warn, "ScoreClient", "the score service refused a game (%d): %s", answer.status, gLastRefusal.c_str());
        }
        // Answered: out of the outbox (found by its key: the list may have grown meanwhile).
        json now = outbox();
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (it->value("id", std::string()) == id) {
                now.erase(it);
                break;
            }
        }
        saveOutbox(now);
        flush();
    });
}

void ScoreClient::poll() {
    if (gTransport) gTransport->poll();
}

int ScoreClient::waiting() { return static_cast<int>(outbox().size()); }

std::optional<ScoreClient::Ranked> ScoreClient::lastRanked() { return gLastRanked; }
std::string ScoreClient::lastRefusal() { return gLastRefusal; }

void ScoreClient::fetchBoard(const std::string& dealId, int limit, std::function<void(std::optional<std::vector<OnlineScore>>)> done) {
    if (!gTransport || serviceUrl().empty()) {
        done(std::nullopt);
        return;
    }
    // The id is digits, '-' and 'x' (a deal id), so it goes into the address as it is.
    for (char c : dealId) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == 'x')) {
            done(std::nullopt);
            return;
        }
    }
    const std::string url = serviceUrl() + "/api/v1/scores?mode=classic&deal=" + dealId + "&limit=" + std::to_string(limit);
    gTransport->send("GET", url, "", [done](const ScoreAnswer& answer) {
        std::optional<std::vector<OnlineScore>> scores;
        try {
            const json reply = answer.status == 200 ? json::parse(answer.body, nullptr, false) : json();
            if (reply.is_object() && reply.contains("scores") && reply["scores"].is_array()) {
                scores.emplace();
                for (const json& entry : reply["scores"]) {
                    if (entry.is_object()) scores->push_back({entry.value("rank", 0L), entry.value("name", std::string()), entry.value("score", 0L)});
                }
            }
        } catch (const json::exception&) {
            scores.reset();  // an answer of another shape is none
        }
        done(scores);
    });
}

void ScoreClient::resetForTests() {
    gTransport = nullptr;
    gSending = false;
    gLastRanked.reset();
    gLastRefusal.clear();
}
