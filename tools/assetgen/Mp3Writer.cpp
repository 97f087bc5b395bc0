// LAME encoding.
#include "Mp3Writer.h"

#include <lame/lame.h>

#include <stdexcept>

namespace assetgen {

std::string Mp3Writer::encode(const std::vector<float>& samples, int rate, int kbps) {
    lame_global_flags* gf = lame_init();
    if (!gf) throw std::runtime_error("cannot start the MP3 encoder");
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 2);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("the MP3 encoder refused its settings");
    }
    std::string out;
    const int chunk = 8192;
    std::vector<unsigned char> buf(static_cast<std::size_t>(chunk * 5 / 4 + 7200));
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
        int n = static_cast<int>(std::min<std::size_t>(chunk, samples.size() - at));
        int written = lame_encode_buffer_ieee_float(gf, samples.data() + at, samples.data() + at, n, buf.data(),
                                                    static_cast<int>(buf.size()));
        if (written < 0) {
            lame_close(gf);
            throw std::runtime_error("MP3 encoding failed");
        }
        out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(written));
    }
    int written = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (written > 0) out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(written));
    // The first frame was reserved for the LAME/Info header; fill it in now that the length is known.
    unsigned char tag[4096];
    std::size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= out.size()) out.replace(0, tagSize, reinterpret_cast<const char*>(tag), tagSize);
    lame_close(gf);
    return out;
}

}  // namespace assetgen
