// The write log of the settings store.
#include "engine/store/WriteLogStore.h"

#include <unistd.h>

#include <cerrno>

namespace gf {

namespace {
constexpr char kHex[] = "0123456789abcdef";

std::string escapedKey(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (c > ' ' && c <= '~' && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out.empty() ? "%" : out;
}
}  // namespace

WriteLogStore::WriteLogStore(std::unique_ptr<SettingsStore> inner, int fd) : inner_(std::move(inner)), fd_(fd) {
    inner_->setObserver(this);
}

WriteLogStore::~WriteLogStore() {
    // The inner store may still store what waits as it closes; those writes are logged too.
    inner_.reset();
}

std::string WriteLogStore::intLine(const std::string& key, int value) {
    return "int " + escapedKey(key) + " " + std::to_string(value);
}

std::string WriteLogStore::bytesLine(const std::string& key, const std::string& bytes) {
    std::string line = "bytes " + escapedKey(key) + " ";
    if (bytes.empty()) return line + "-";
    line.reserve(line.size() + bytes.size() * 2);
    for (unsigned char c : bytes) {
        line += kHex[c >> 4];
        line += kHex[c & 15];
    }
    return line;
}

void WriteLogStore::stored(const std::string& key, const StoredValue& value) {
    if (const int* v = std::get_if<int>(&value))
        emit(intLine(key, *v));
    else
        emit(bytesLine(key, std::get<std::string>(value)));
    tellStored(key, value);
}

void WriteLogStore::emit(std::string line) {
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed log does not stop the game
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace gf
