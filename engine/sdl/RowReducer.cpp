// The row-by-row picture reducer.
#include "engine/sdl/RowReducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gf {

std::vector<RowReducer::Taps> RowReducer::tapsFor(int from, int to) {
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step, b = std::min<double>(from, (i + 1) * step);
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.first = static_cast<int>(std::floor(a));
        for (int j = t.first; j < from && j < b; ++j)
            t.weights.push_back(static_cast<float>(std::min<double>(b, j + 1) - std::max<double>(a, j)));
    }
    return taps;
}

RowReducer::RowReducer(int w, int h, int outW, int outH) : h_(h), outW_(outW), outH_(outH) {
    if (w <= 0 || h <= 0 || outW <= 0 || outH <= 0 || outW > w || outH > h) return;
    out_ = SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out_ || (outW == w && outH == h)) return;
    across_ = tapsFor(w, outW);
    down_ = tapsFor(h, outH);
    area_ = static_cast<float>(w) / static_cast<float>(outW) * static_cast<float>(h) / static_cast<float>(outH);
    reducedRow_.assign(static_cast<std::size_t>(outW) * 4, 0.0f);
    sums_.assign(2, std::vector<float>(static_cast<std::size_t>(outW) * 4, 0.0f));
}

RowReducer::~RowReducer() {
    if (out_) SDL_FreeSurface(out_);
}

SDL_Surface* RowReducer::release() {
    if (row_ != h_) return nullptr;
    SDL_Surface* out = out_;
    out_ = nullptr;
    return out;
}

void RowReducer::addRow(const std::uint32_t* row) {
    if (!out_ || row_ >= h_) return;
    if (outH_ == h_ && across_.empty()) {  // the same size: the rows as they are
        std::memcpy(static_cast<std::uint8_t*>(out_->pixels) + static_cast<std::ptrdiff_t>(row_) * out_->pitch, row,
                    static_cast<std::size_t>(outW_) * 4);
        ++row_;
        return;
    }
    // Across: premultiplied sums of alpha × weight and of each colour × alpha × weight.
    for (int ox = 0; ox < outW_; ++ox) {
        const Taps& cols = across_[static_cast<std::size_t>(ox)];
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (std::size_t m = 0; m < cols.weights.size(); ++m) {
            const std::uint32_t p = row[cols.first + static_cast<int>(m)];
            const float a = static_cast<float>(p >> 24) * cols.weights[m];
            s0 += a;
            s1 += a * static_cast<float>((p >> 16) & 0xff);
            s2 += a * static_cast<float>((p >> 8) & 0xff);
            s3 += a * static_cast<float>(p & 0xff);
        }
        float* r = &reducedRow_[static_cast<std::size_t>(ox) * 4];
        r[0] = s0, r[1] = s1, r[2] = s2, r[3] = s3;
    }
    // Down: the row counts towards the (at most two) output rows that cover it.
    for (int k = 0; k < 2; ++k) {
        const int o = firstOpen_ + k;
        if (o >= outH_) break;
        const Taps& rows = down_[static_cast<std::size_t>(o)];
        const int at = row_ - rows.first;
        if (at < 0 || at >= static_cast<int>(rows.weights.size())) continue;
        const float wy = rows.weights[static_cast<std::size_t>(at)];
        std::vector<float>& s = sums_[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < s.size(); ++i) s[i] += wy * reducedRow_[i];
    }
    ++row_;
    // An output row whose last source row came is finished.
    while (firstOpen_ < outH_) {
        const Taps& rows = down_[static_cast<std::size_t>(firstOpen_)];
        if (rows.first + static_cast<int>(rows.weights.size()) > row_) break;
        finishRow(firstOpen_);
        std::swap(sums_[0], sums_[1]);
        std::fill(sums_[1].begin(), sums_[1].end(), 0.0f);
        ++firstOpen_;
    }
}

void RowReducer::finishRow(int o) {
    auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out_->pixels) +
                                                 static_cast<std::ptrdiff_t>(o) * out_->pitch);
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    const std::vector<float>& s = sums_[0];
    for (int ox = 0; ox < outW_; ++ox) {
        const float* p = &s[static_cast<std::size_t>(ox) * 4];
        std::uint32_t v = channel(p[0] / area_) << 24;
        if (p[0] > 0) v |= channel(p[1] / p[0]) << 16 | channel(p[2] / p[0]) << 8 | channel(p[3] / p[0]);
        dst[ox] = v;
    }
}

}  // namespace gf
