// Reading a file through read(), with read errors as stream errors.
#include "desktop/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>

namespace gf::desktop {

std::unique_ptr<InputFile> InputFile::open(const std::string& path, std::string& error) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!standardInput) ::close(fd);
        error = "it is a folder";
        return nullptr;
    }
    return std::unique_ptr<InputFile>(new InputFile(fd, !standardInput));
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

InputFile::int_type InputFile::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
        n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    // The stream catches this and turns bad.
    if (n < 0) throw std::ios_base::failure(std::strerror(errno));
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
}

}  // namespace gf::desktop
