// A fixed set of threads that share out numbered pieces of work; with one thread everything runs
// on the caller's thread and no thread is ever started (the web build has none).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gf::solver {

class WorkerPool {
public:
    // Throws std::system_error when the system starts no more threads (none is left running).
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Calls work(i) once for every i in [0, count), spread over the threads; returns when all are
    // done. The caller's thread takes part.
    void run(int count, const std::function<void(int)>& work);

private:
    void serve();
    void take();
    void stop();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int busy_ = 0;                 // workers still on the current round
    unsigned long long round_ = 0; // bumped for every run
    bool stopping_ = false;
};

}  // namespace gf::solver
