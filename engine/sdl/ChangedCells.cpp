// Comparing a frame's drawing operations with the last frame's, cell by cell.
#include "engine/sdl/ChangedCells.h"

#include <algorithm>

namespace gf {

bool ChangedCells::find(const std::vector<DrawOp>& frame, const std::vector<DrawOp>& lastFrame, int width,
                        int height) {
    rects_.clear();
    if (width <= 0 || height <= 0) return false;
    cols_ = (width + kCell - 1) / kCell;
    rows_ = (height + kCell - 1) / kCell;
    cells_.assign(static_cast<std::size_t>(cols_) * rows_, 0);
    // The two frames' operations are walked side by side. Equal ones are the same drawing;
    // where they differ, a short look ahead in either frame finds operations added or left
    // out (a tile's glint shown on every tile of a colour adds one operation after each), and
    // everything passed over is changed, in the old frame and in the new.
    const std::size_t n = frame.size(), m = lastFrame.size();
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && frame[i].sameAs(lastFrame[j])) {
            ++i, ++j;
            continue;
        }
        std::size_t skipNew = 0, skipOld = 0;
        bool found = false;
        for (std::size_t k = 1; k <= kLookAhead && !found; ++k) {
            if (j < m && i + k < n && frame[i + k].sameAs(lastFrame[j])) {
                skipNew = k, found = true;
            } else if (i < n && j + k < m && frame[i].sameAs(lastFrame[j + k])) {
                skipOld = k, found = true;
            }
        }
        if (!found) skipNew = i < n ? 1 : 0, skipOld = j < m ? 1 : 0;
        for (; skipNew > 0; --skipNew) mark(frame[i++].bounds);
        for (; skipOld > 0; --skipOld) mark(lastFrame[j++].bounds);
    }
    // Rows of changed cells become rectangles, stacked where rows repeat the same run.
    long changed = 0;
    std::vector<std::size_t> open, next;
    for (int row = 0; row < rows_; ++row) {
        next.clear();
        for (int col = 0; col < cols_;) {
            if (!cells_[static_cast<std::size_t>(row) * cols_ + col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end < cols_ && cells_[static_cast<std::size_t>(row) * cols_ + end]) ++end;
            changed += end - col;
            const SDL_Rect run{col * kCell, row * kCell, std::min(end * kCell, width) - col * kCell,
                               std::min((row + 1) * kCell, height) - row * kCell};
            auto above = std::find_if(open.begin(), open.end(), [&](std::size_t k) {
                return rects_[k].x == run.x && rects_[k].w == run.w;
            });
            if (above != open.end()) {
                rects_[*above].h = run.y + run.h - rects_[*above].y;
                next.push_back(*above);
            } else {
                next.push_back(rects_.size());
                rects_.push_back(run);
            }
            col = end;
        }
        open.swap(next);
    }
    // When most of the target changed, drawing it whole costs less than many clipped passes.
    return changed * kCell * kCell * 2 < static_cast<long>(width) * height;
}

void ChangedCells::mark(const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0 || r.x + r.w <= 0 || r.y + r.h <= 0) return;
    const int c0 = std::max(0, r.x / kCell), r0 = std::max(0, r.y / kCell);
    const int c1 = std::min(cols_ - 1, (r.x + r.w - 1) / kCell), r1 = std::min(rows_ - 1, (r.y + r.h - 1) / kCell);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) cells_[static_cast<std::size_t>(row) * cols_ + col] = 1;
}

}  // namespace gf
