// The page's way to the score service: fetch(), answered into a queue that poll() empties on the
// game's thread.
#pragma once

#include <map>
#include <vector>

#include "game/state/ScoreClient.h"

namespace gf::web {

class WebScoreTransport : public ScoreTransport {
public:
    void send(const std::string& method, const std::string& url, const std::string& body, Done done) override;
    void poll() override;
    // fetch()'s answer to request `id` (from the page's script).
    void answered(int id, int status, const char* body);

private:
    int next_ = 1;
    std::map<int, Done> open_;
    std::vector<std::pair<Done, ScoreAnswer>> ready_;
};

// The page's own origin ("https://example.org"), where the score service answers by default.
std::string pageOrigin();

}  // namespace gf::web
