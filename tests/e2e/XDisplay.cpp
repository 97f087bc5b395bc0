// Xvfb and xwd for the window tests.
#include "tests/e2e/XDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gf::test {

// Starts a private Xvfb server, learns its display number through a pipe, and turns a screen dump
// made by xwd into RGB pixels. The constructor leaves either a name such as ":1" or an error text,
// so callers check the name before using the display; the destructor ends the server. For a screen
// grab, xwd writes a temporary file whose bytes go to the parser, which checks the big-endian
// header before it unpacks pixels with the header's colour masks.
XDisplay::XDisplay(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the writing end goes to Xvfb
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = Spawned::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                              "-noreset"},
                             {}, "/dev/null", "/dev/null");
    ::close(fds[1]);
    if (!server_.started()) {
        ::close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    for (int waited = 0; waited < 20000;) {
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        waited += 100;
        // A quiet 100 ms ends the wait only if the server is gone; otherwise polling goes on, for
        // 200 rounds at most.
        if (r <= 0) {
            if (!server_.running()) break;
            continue;
        }
        char c;
        // End of file shows up here only because the parent closed its own copy of the writing end
        // after the start.
        if (::read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    name_ = ":" + number;
}

XDisplay::~XDisplay() {
    server_.signal(SIGTERM);
    server_.wait(10);
}

namespace {
// The cast through unsigned char keeps bytes from 0x80 up from being sign-extended over the higher
// bits. The caller ensures that at + 3 lies inside the string.
std::uint32_t be32(const std::string& b, std::size_t at) {
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// Counts the zero bits below the mask: 0x00ff0000 gives 16. A zero mask gives 0 instead of looping
// forever.
int maskShift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}
}  // namespace

bool parseXwd(const std::string& b, ScreenImage& out, std::string& error) {
    if (b.size() < 100) return error = "short XWD file", false;
    std::uint32_t headerSize = be32(b, 0), version = be32(b, 4), format = be32(b, 8);
    std::uint32_t width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28);
    std::uint32_t bitsPerPixel = be32(b, 44), bytesPerLine = be32(b, 48);
    std::uint32_t red = be32(b, 56), green = be32(b, 60), blue = be32(b, 64), colours = be32(b, 76);
    if (version != 7 || format != 2) return error = "not a ZPixmap XWD file", false;
    if (bitsPerPixel != 32 && bitsPerPixel != 24) return error = "unexpected pixel size", false;
    std::size_t data = headerSize + static_cast<std::size_t>(colours) * 12;
    // Checked before `out` is touched, so a refused file leaves the image as it was.
    if (b.size() < data + static_cast<std::size_t>(bytesPerLine) * height) return error = "truncated XWD file", false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    std::size_t bytes = bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::size_t at = data + static_cast<std::size_t>(y) * bytesPerLine + x * bytes;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
                // With byte order 0 the lowest byte comes first: bytes 48, 18, 12, 0 give
                // 0x000c1230, and a red mask of 0xff0000 then yields 12.
                v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
            }
            out.pixels[static_cast<std::size_t>(y) * width + x] = {static_cast<int>((v & red) >> maskShift(red)),
                                                                   static_cast<int>((v & green) >> maskShift(green)),
                                                                   static_cast<int>((v & blue) >> maskShift(blue))};
        }
    }
    return true;
}

// `error` is written only on failure, so it must come in empty.
ScreenImage grabScreen(const std::string& display, std::string& error) {
    ScreenImage img;
    char pattern[] = "/tmp/gf-xwd-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        error = "no temporary file";
        return img;
    }
    ::close(fd);
    Spawned p = Spawned::start({"xwd", "-root", "-silent", "-out", pattern}, {{"DISPLAY", display}}, "/dev/null",
                               "/dev/null");
    auto rc = p.wait(20);
    if (!rc || *rc != 0)
        error = "xwd failed";
    else
        parseXwd(readWhole(pattern), img, error);
    std::remove(pattern);
    return img;
}

}  // namespace gf::test
