// Running espeak-ng and reading its WAV output.
#include "Speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace assetgen {

namespace {
std::string findInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string full = dir + "/" + program;
        if (::access(full.c_str(), X_OK) == 0) return full;
    }
    return {};
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// 16-bit PCM WAV (mono or the first channel) as floats; espeak-ng streams with an unknown length,
// so the data chunk runs to the end of the bytes.
std::optional<std::vector<float>> decodeWav(const std::string& wav, int& rate) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return std::nullopt;
    std::size_t at = 12;
    int channels = 0, bits = 0;
    while (at + 8 <= wav.size()) {
        std::string id = wav.substr(at, 4);
        std::uint32_t size = le32(wav, at + 4);
        at += 8;
        if (id == "fmt " && at + 16 <= wav.size()) {
            channels = le16(wav, at + 2);
            rate = static_cast<int>(le32(wav, at + 4));
            bits = le16(wav, at + 14);
        } else if (id == "data") {
            if (channels < 1 || bits != 16 || rate <= 0) return std::nullopt;
            std::size_t end = std::min<std::size_t>(wav.size(), at + size);
            std::vector<float> out;
            for (std::size_t i = at; i + 2 * channels <= end; i += 2 * channels)
                out.push_back(static_cast<std::int16_t>(le16(wav, i)) / 32768.0f);
            return out;
        }
        at += size + (size & 1);
    }
    return std::nullopt;
}
}  // namespace

Speech::Speech(bool enabled) {
    if (enabled) program_ = findInPath("espeak-ng");
}

std::optional<std::vector<float>> Speech::say(const std::string& text, const std::string& voice, int speed,
                                              int pitch, int rate) const {
    if (program_.empty() || text.empty() || text[0] == '-') return std::nullopt;
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string speedArg = std::to_string(speed), pitchArg = std::to_string(pitch);
    std::vector<std::string> args = {program_, "-v", voice, "-s", speedArg, "-p", pitchArg, "--stdout", text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string wav;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) wav.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    int srcRate = 0;
    auto samples = decodeWav(wav, srcRate);
    if (!samples || samples->empty()) return std::nullopt;
    // Trim silence, keeping a few milliseconds around the words.
    std::size_t first = 0, last = samples->size();
    while (first < last && std::fabs((*samples)[first]) < 0.01f) ++first;
    while (last > first && std::fabs((*samples)[last - 1]) < 0.01f) --last;
    std::size_t keep = static_cast<std::size_t>(srcRate / 200);
    first = first > keep ? first - keep : 0;
    last = std::min(samples->size(), last + keep);
    // Linear resampling to the output rate.
    std::vector<float> res;
    const double step = static_cast<double>(srcRate) / rate;
    for (double pos = static_cast<double>(first); pos < static_cast<double>(last - 1); pos += step) {
        auto i = static_cast<std::size_t>(pos);
        double f = pos - static_cast<double>(i);
        res.push_back(static_cast<float>((*samples)[i] * (1 - f) + (*samples)[i + 1] * f));
    }
    return res;
}

}  // namespace assetgen
