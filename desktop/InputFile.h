// A file, or standard input, read through the system's read(): a read error (an I/O error, a
// folder given for a file) makes the stream bad instead of looking like the end of the file.
#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace gf::desktop {

class InputFile : public std::streambuf {
public:
    // Opens `path` ("-" is standard input, which is not closed); refuses a folder. On failure
    // returns null and says why in `error` ("No such file or directory").
    static std::unique_ptr<InputFile> open(const std::string& path, std::string& error);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::istream& stream() { return stream_; }

protected:
    int_type underflow() override;

private:
    explicit InputFile(int fd, bool owned) : fd_(fd), owned_(owned), stream_(this) {}

    int fd_;
    bool owned_;
    char buffer_[8192];
    std::istream stream_;
};

}  // namespace gf::desktop
