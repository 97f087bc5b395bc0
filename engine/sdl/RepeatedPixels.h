// The pixels of redrawn rectangles whose drawing comes back: a looping movement (a hint's pulse)
// draws the same few pictures into the same places again and again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/sdl/DrawOp.h"

namespace gf {

// A rectangle of a frame redrawn only where it changed is cleared and then drawn by every
// operation that reaches into it, clipped to it: its pixels follow from the clear colour and
// those operations alone. When the same rectangle is drawn by the same operations again, its
// pixels are copied from the time before instead of drawn. A drawing is kept the second time it
// is seen (most never come back: a burst, a fall); what is kept and not used for a while is
// dropped, and nothing is held once none is used.
class RepeatedPixels {
public:
    // At most `maxPixels` pixels are kept (4 bytes each); a new limit takes effect once nothing is kept.
    void setLimit(long maxPixels) {
        if (kept_.empty()) maxPixels_ = maxPixels;
    }
    // The operations of a rectangle about to be drawn: `indices` into `ops`, in order, the first
    // `base` operations of the frame taken from the renderer's base. True when its pixels were
    // kept and are now copied into `target` at `r`.
    bool copyKept(const SDL_Rect& r, SDL_Color clear, std::size_t base, const std::vector<DrawOp>& ops,
                  const std::vector<std::uint32_t>& indices, SDL_Surface* target, std::uint64_t frame);
    // After the same rectangle was drawn into `target`: kept when it was seen before.
    void drawn(SDL_Surface* target, std::uint64_t frame);
    // After frame `frame`: now and then drops what was not used lately.
    void frameDone(std::uint64_t frame);
    void clear();

    long keptPixels() const { return usedPixels_; }
    std::uint64_t copies() const { return copies_; }  // rectangles copied instead of drawn so far

private:
    struct Entry {
        SDL_Rect rect;
        SDL_Color clear;
        std::size_t base;
        std::vector<DrawOp> ops;  // what drew it (without read-back pixels)
        long offset;              // where its pixels are in `pixels_`
        std::uint64_t lastFrame;
    };
    bool matches(const Entry& e) const;
    void compact();

    static constexpr std::uint64_t kKeepFrames = 120;
    static constexpr std::size_t kMaxSeen = 8192;

    long maxPixels_ = 96L * 1024;
    // The rectangle being drawn: its key and its operations.
    std::uint64_t key_ = 0;
    SDL_Rect rect_{};
    SDL_Color clear_{};
    std::size_t base_ = 0;
    const std::vector<DrawOp>* ops_ = nullptr;
    const std::vector<std::uint32_t>* indices_ = nullptr;

    std::unordered_set<std::uint64_t> seen_;  // keys drawn once
    std::unordered_map<std::uint64_t, Entry> kept_;
    // Every kept rectangle's pixels, one after another in one block (large enough to be mapped
    // on its own, so that it goes back to the system once freed).
    std::vector<std::uint32_t> pixels_;
    long usedPixels_ = 0;
    std::uint64_t copies_ = 0;
};

}  // namespace gf
