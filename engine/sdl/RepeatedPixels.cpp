// Keeping and copying the pixels of rectangles drawn the same way as before.
#include "engine/sdl/RepeatedPixels.h"

#include <algorithm>
#include <cstring>

namespace gf {

namespace {

struct Mix {
    std::uint64_t v = 1469598103934665603ull;
    void add(std::uint64_t x) {
        v ^= x + 0x9e3779b97f4a7c15ull + (v << 6) + (v >> 2);
        v *= 1099511628211ull;
    }
    void add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(static_cast<std::uint64_t>(bits));
    }
    void add(SDL_Color c) {
        add(static_cast<std::uint64_t>(c.r) | static_cast<std::uint64_t>(c.g) << 8 | static_cast<std::uint64_t>(c.b) << 16 |
            static_cast<std::uint64_t>(c.a) << 24);
    }
};

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The rows of `r` in a 32-bit surface, locked while in use.
class Rows {
public:
    Rows(SDL_Surface* s, const SDL_Rect& r) : s_(s), r_(r) {
        ok_ = s && s->format->BytesPerPixel == 4 && r.x >= 0 && r.y >= 0 && r.x + r.w <= s->w && r.y + r.h <= s->h &&
              (!SDL_MUSTLOCK(s) || (locked_ = SDL_LockSurface(s) == 0));
    }
    ~Rows() {
        if (locked_) SDL_UnlockSurface(s_);
    }
    bool ok() const { return ok_; }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s_->pixels) +
                                                static_cast<std::ptrdiff_t>(r_.y + y) * s_->pitch) +
               r_.x;
    }

private:
    SDL_Surface* s_;
    SDL_Rect r_;
    bool ok_ = false, locked_ = false;
};

}  // namespace

bool RepeatedPixels::copyKept(const SDL_Rect& r, SDL_Color clear, std::size_t base, const std::vector<DrawOp>& ops,
                              const std::vector<std::uint32_t>& indices, SDL_Surface* target, std::uint64_t frame) {
    Mix m;
    m.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x)) << 32 | static_cast<std::uint32_t>(r.y));
    m.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.w)) << 32 | static_cast<std::uint32_t>(r.h));
    m.add(clear);
    m.add(static_cast<std::uint64_t>(base));
    for (std::uint32_t i : indices) {
        const DrawOp& op = ops[i];
        m.add(static_cast<std::uint64_t>(op.kind) << 40 ^ static_cast<std::uint64_t>(op.mode) << 48 ^ op.textureId);
        m.add(op.color);
        switch (op.kind) {
            case DrawOp::Kind::Copy:
                m.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(op.src.x)) << 32 | static_cast<std::uint32_t>(op.src.y));
                m.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(op.src.w)) << 32 | static_cast<std::uint32_t>(op.src.h));
                for (float f : {op.dst.x, op.dst.y, op.dst.w, op.dst.h}) m.add(f);
                m.add(static_cast<std::uint64_t>(op.flip));
                break;
            case DrawOp::Kind::Triangles:
                for (const SDL_Vertex& p : op.v) {
                    for (float f : {p.position.x, p.position.y, p.tex_coord.x, p.tex_coord.y}) m.add(f);
                    m.add(p.color);
                }
                break;
            case DrawOp::Kind::Fill: break;
        }
    }
    key_ = m.v;
    rect_ = r;
    clear_ = clear;
    base_ = base;
    ops_ = &ops;
    indices_ = &indices;
    auto it = kept_.find(key_);
    if (it == kept_.end() || !matches(it->second)) return false;
    Rows rows(target, r);
    if (!rows.ok()) return false;
    const std::uint32_t* from = pixels_.data() + it->second.offset;
    for (int y = 0; y < r.h; ++y, from += r.w) std::memcpy(rows.row(y), from, static_cast<std::size_t>(r.w) * 4);
    it->second.lastFrame = frame;
    ++copies_;
    return true;
}

bool RepeatedPixels::matches(const Entry& e) const {
    if (!sameRect(e.rect, rect_) || !sameColor(e.clear, clear_) || e.base != base_ || e.ops.size() != indices_->size()) return false;
    for (std::size_t k = 0; k < e.ops.size(); ++k) {
        const DrawOp& op = (*ops_)[(*indices_)[k]];
        if (!e.ops[k].sameAs(op) || !sameRect(e.ops[k].bounds, op.bounds)) return false;
    }
    return true;
}

void RepeatedPixels::drawn(SDL_Surface* target, std::uint64_t frame) {
    if (!ops_) return;
    const long n = static_cast<long>(rect_.w) * rect_.h;
    if (kept_.count(key_) || n <= 0 || n > maxPixels_ / 4) return;  // kept (another drawing of the same key), or too large
    if (seen_.insert(key_).second) {
        if (seen_.size() > kMaxSeen) seen_.clear();
        return;  // the first time: only noted
    }
    if (usedPixels_ + n > maxPixels_) return;
    Rows rows(target, rect_);
    if (!rows.ok()) return;
    // The block is reserved whole once (no pages touched until used) and never moves.
    if (pixels_.capacity() < static_cast<std::size_t>(maxPixels_)) pixels_.reserve(static_cast<std::size_t>(maxPixels_));
    pixels_.resize(static_cast<std::size_t>(usedPixels_ + n));
    Entry e{rect_, clear_, base_, {}, usedPixels_, frame};
    e.ops.reserve(indices_->size());
    for (std::uint32_t i : *indices_) {
        e.ops.push_back((*ops_)[i]);
        e.ops.back().pixels.reset();  // compared by what they show, not held
        e.ops.back().texture = nullptr;
    }
    std::uint32_t* to = pixels_.data() + usedPixels_;
    for (int y = 0; y < rect_.h; ++y, to += rect_.w) std::memcpy(to, rows.row(y), static_cast<std::size_t>(rect_.w) * 4);
    usedPixels_ += n;
    kept_.emplace(key_, std::move(e));
    seen_.erase(key_);
}

void RepeatedPixels::frameDone(std::uint64_t frame) {
    ops_ = nullptr;
    indices_ = nullptr;
    if (frame % kKeepFrames != 0 || kept_.empty()) return;
    bool dropped = false;
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (frame - it->second.lastFrame > kKeepFrames) {
            it = kept_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped) compact();
}

void RepeatedPixels::compact() {
    if (kept_.empty()) {
        clear();
        return;
    }
    // The rest move down to the front of the block, in the order they lie.
    std::vector<Entry*> order;
    for (auto& [key, e] : kept_) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    long at = 0;
    for (Entry* e : order) {
        const long n = static_cast<long>(e->rect.w) * e->rect.h;
        if (e->offset != at) std::memmove(pixels_.data() + at, pixels_.data() + e->offset, static_cast<std::size_t>(n) * 4);
        e->offset = at;
        at += n;
    }
    usedPixels_ = at;
    pixels_.resize(static_cast<std::size_t>(at));
}

void RepeatedPixels::clear() {
    kept_.clear();
    seen_.clear();
    std::vector<std::uint32_t>().swap(pixels_);
    usedPixels_ = 0;
    ops_ = nullptr;
    indices_ = nullptr;
}

}  // namespace gf
