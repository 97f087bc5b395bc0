// Where a frame differs from the one before: a grid of changed cells, handed out as rectangles.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/sdl/DrawOp.h"

namespace gf {

class ChangedCells {
public:
    // Marks every cell that an operation drawn differently this frame (or the last) may touch,
    // for a target of width × height pixels, and gathers the marked cells into rectangles.
    // False when so much changed that the frame is better drawn whole.
    bool find(const std::vector<DrawOp>& frame, const std::vector<DrawOp>& lastFrame, int width, int height);
    // The rectangles of the last `find`, in pixels: rows of changed cells, stacked where rows
    // repeat the same run.
    const std::vector<SDL_Rect>& rects() const { return rects_; }

private:
    void mark(const SDL_Rect& r);

    static constexpr int kCell = 16;  // pixels on a side
    // How many operations ahead the walk looks for one added or left out.
    static constexpr std::size_t kLookAhead = 8;
    int cols_ = 0, rows_ = 0;
    std::vector<std::uint8_t> cells_;  // row by row, 1 where changed
    std::vector<SDL_Rect> rects_;
};

}  // namespace gf
