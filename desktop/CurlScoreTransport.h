// The window's way to the score service: each request on a thread of its own through libcurl
// (a C library: nothing of its runtime meets the program's own C++ runtime), a short time limit,
// http and https only; answers wait for poll() on the game's thread.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "game/state/ScoreClient.h"

namespace gf::desktop {

class CurlScoreTransport : public ScoreTransport {
public:
    CurlScoreTransport();
    // Waits for the requests on their way (each ends within its time limit).
    ~CurlScoreTransport() override;
    void send(const std::string& method, const std::string& url, const std::string& body, Done done) override;
    void poll() override;
    // Waits for every request on its way (each ends within its time limit) and delivers the
    // answers: before the program quits, so that a game sent as it ended is answered, or stays
    // in the outbox for the next run.
    void drain();

    // The request itself, on the calling thread: what poll() would deliver.
    static ScoreAnswer perform(const std::string& method, const std::string& url, const std::string& body);

private:
    struct Answered {
        ScoreAnswer answer;
        Done done;
    };
    std::mutex mutex_;
    std::vector<Answered> answered_;
    std::vector<std::thread> threads_;
    int onTheirWay_ = 0;  // sent and not yet polled (the game's thread alone)
};

}  // namespace gf::desktop
