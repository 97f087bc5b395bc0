// The browser's settings store: writes through to SQLite, journals them, and has the file system
// copied into IndexedDB.
#include "web/src/WebStore.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace gf::web {

namespace {
// The journal and the copy into IndexedDB live in the page's script (glimmerfold.js on the page:
// Module.gfStore); these calls reach it.
// clang-format off
EM_JS(void, gf_store_journal, (const char* kind, const char* key, const char* value), {
    Module.gfStore.journal(UTF8ToString(kind), UTF8ToString(key), UTF8ToString(value));
});
EM_JS(void, gf_store_sync, (), { Module.gfStore.sync(); });
EM_JS(int, gf_store_saving_fails, (), { return Module.gfStore.savingFails() ? 1 : 0; });
EM_JS(char*, gf_store_journal_entries, (), {
    const text = Module.gfStore.entries();
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool fromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}
}  // namespace

void WebStore::setInt(const std::string& key, int value) {
    inner_->setInt(key, value);
    gf_store_journal("int", key.c_str(), std::to_string(value).c_str());
}

void WebStore::setBytes(const std::string& key, const std::string& bytes) {
    inner_->setBytes(key, bytes);
    gf_store_journal("bytes", key.c_str(), toHex(bytes).c_str());
}

void WebStore::flush() {
    inner_->flush();
    gf_store_sync();
}

bool WebStore::savingFails() const { return inner_->savingFails() || gf_store_saving_fails(); }

bool WebStore::retrySaving() {
    inner_->retrySaving();
    gf_store_sync();
    return !savingFails();
}

int WebStore::replayJournal() {
    char* text = gf_store_journal_entries();
    nlohmann::json entries = nlohmann::json::parse(text, nullptr, false);
    std::free(text);
    if (!entries.is_array()) return 0;
    int n = 0;
    for (const auto& e : entries) {
        if (!e.is_object() || !e.contains("kind") || !e.contains("key") || !e.contains("value")) continue;
        if (!e["kind"].is_string() || !e["key"].is_string() || !e["value"].is_string()) continue;
        const std::string kind = e["kind"], key = e["key"], value = e["value"];
        if (kind == "int") {
            char* end = nullptr;
            long long v = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end || v < INT32_MIN || v > INT32_MAX) continue;
            inner_->setInt(key, static_cast<int>(v));
        } else if (kind == "bytes") {
            std::string bytes;
            if (!fromHex(value, bytes)) continue;
            inner_->setBytes(key, bytes);
        } else {
            continue;
        }
        ++n;
    }
    if (n) {
        logPrint(LogPriority::Info, "store", "%d write(s) that had not reached IndexedDB were replayed", n);
        gf_store_sync();
    }
    return n;
}

}  // namespace gf::web
