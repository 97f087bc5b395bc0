// MP3 encoding of mono sample buffers with LAME (constant bit rate, the LAME/Info header frame so
// players can skip the encoder delay; no ID3 tag and nothing that varies between runs).
#pragma once

#include <string>
#include <vector>

namespace assetgen {

class Mp3Writer {
public:
    static std::string encode(const std::vector<float>& samples, int rate, int kbps);
};

}  // namespace assetgen
