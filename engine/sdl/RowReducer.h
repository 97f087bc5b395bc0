// Reducing a picture row by row as it is decoded, so that only the reduced picture is ever held.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace gf {

// Takes the rows of a w × h ARGB picture, top first, and makes the outW × outH picture of them in
// which each pixel is the average of the part of the source it covers, weighted by alpha (so
// that transparent pixels lend no colour). outW ≤ w and outH ≤ h; at the same size the rows are
// kept as they are.
class RowReducer {
public:
    RowReducer(int w, int h, int outW, int outH);
    // The reduced picture (ARGB8888), null when it could not be made; owned by the caller once
    // every row was added.
    SDL_Surface* result() { return out_; }
    ~RowReducer();
    RowReducer(const RowReducer&) = delete;
    RowReducer& operator=(const RowReducer&) = delete;
    // The next source row: w pixels of 0xAARRGGBB.
    void addRow(const std::uint32_t* row);
    // Hands the finished picture over (null before every row came or when it failed).
    SDL_Surface* release();

private:
    struct Taps {
        int first = 0;
        std::vector<float> weights;
    };
    static std::vector<Taps> tapsFor(int from, int to);
    void finishRow(int o);

    int h_, outW_, outH_;
    std::vector<Taps> across_, down_;
    std::vector<float> reducedRow_;         // the current source row reduced across, premultiplied
    std::vector<std::vector<float>> sums_;  // per output row still open (two at most), premultiplied
    int firstOpen_ = 0;                     // the output row sums_[0] belongs to
    int row_ = 0;                           // source rows added so far
    float area_ = 1;
    SDL_Surface* out_ = nullptr;
};

}  // namespace gf
