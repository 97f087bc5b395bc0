// Requests to the score service through libcurl.
#include "desktop/CurlScoreTransport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <type_traits>

namespace gf::desktop {

namespace {

// libcurl, loaded the first time a request goes: a window that never plays online maps none of
// it (nor the libraries it brings).
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFree = nullptr;
    bool loaded = false;
};

const Curl& curl() {
    static const Curl loaded = [] {
        Curl c;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return c;
        const auto symbol = [&](auto& into, const char* name) { into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(dlsym(library, name)); };
        symbol(c.globalInit, "curl_global_init");
        symbol(c.init, "curl_easy_init");
        symbol(c.setopt, "curl_easy_setopt");
        symbol(c.perform, "curl_easy_perform");
        symbol(c.getinfo, "curl_easy_getinfo");
        symbol(c.cleanup, "curl_easy_cleanup");
        symbol(c.slistAppend, "curl_slist_append");
        symbol(c.slistFree, "curl_slist_free_all");
        c.loaded = c.globalInit && c.init && c.setopt && c.perform && c.getinfo && c.cleanup && c.slistAppend && c.slistFree &&
                   c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return c;
    }();
    return loaded;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    auto* body = static_cast<std::string*>(into);
    // A board is a few kilobytes; anything past a megabyte is no answer of the service.
    if (body->size() + size * count > (1u << 20)) return 0;
    body->append(data, size * count);
    return size * count;
}
}  // namespace

CurlScoreTransport::CurlScoreTransport() = default;

CurlScoreTransport::~CurlScoreTransport() {
    for (std::thread& t : threads_) t.join();
}

ScoreAnswer CurlScoreTransport::perform(const std::string& method, const std::string& url, const std::string& body) {
    ScoreAnswer answer;
    const Curl& c = curl();
    if (!c.loaded) return answer;  // no libcurl: offline
    CURL* handle = c.init();
    if (!handle) return answer;
    curl_slist* headers = c.slistAppend(nullptr, "Content-Type: application/json");
    c.setopt(handle, CURLOPT_URL, url.c_str());
    c.setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    c.setopt(handle, CURLOPT_NOSIGNAL, 1L);
    c.setopt(handle, CURLOPT_CONNECTTIMEOUT, 5L);
    c.setopt(handle, CURLOPT_TIMEOUT, 10L);
    c.setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    c.setopt(handle, CURLOPT_WRITEDATA, &answer.body);
    if (method == "POST") {
        c.setopt(handle, CURLOPT_HTTPHEADER, headers);
        c.setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        c.setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (c.perform(handle) == CURLE_OK) {
        long status = 0;
        c.getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    } else {
        answer.body.clear();
    }
    c.slistFree(headers);
    c.cleanup(handle);
    return answer;
}

void CurlScoreTransport::send(const std::string& method, const std::string& url, const std::string& body, Done done) {
    ++onTheirWay_;
    threads_.emplace_back([this, method, url, body, done = std::move(done)]() mutable {
        ScoreAnswer answer = perform(method, url, body);
        std::lock_guard lock(mutex_);
        answered_.push_back({std::move(answer), std::move(done)});
    });
}

void CurlScoreTransport::drain() {
    // An answer may send the next submission: drain until nothing is on its way.
    while (onTheirWay_ > 0) {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        poll();
    }
}

void CurlScoreTransport::poll() {
    std::vector<Answered> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(answered_);
    }
    if (ready.empty()) return;
    onTheirWay_ -= static_cast<int>(ready.size());
    // A thread whose answer is in has ended or is about to: once none is on its way, all are
    // joined (a request a minute needs no more care than that).
    if (onTheirWay_ == 0) {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }
    for (Answered& a : ready) a.done(a.answer);
}

}  // namespace gf::desktop
