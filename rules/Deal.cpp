// The tiles of a numbered deal.
#include "rules/Deal.h"

namespace rules {

namespace {
// One step of splitmix64: advances the state by its constant and mixes it into the output.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

Deal::Deal(std::uint32_t number, std::uint32_t part, std::uint32_t drawn)
    : state_((static_cast<std::uint64_t>(number) << 32) | part), number_(number), part_(part) {
    // The first output mixes the number and the part, so that neighbouring numbers start far apart.
    state_ = splitmix(state_);
    for (std::uint32_t i = 0; i < drawn; ++i) nextKind();
}

int Deal::nextKind(int colours) {
    ++drawn_;
    // The top 32 bits scaled to 0..colours − 1 (multiply and shift): the same on every machine.
    const std::uint64_t high = splitmix(state_) >> 32;
    return static_cast<int>((high * static_cast<std::uint64_t>(colours < 1 ? 1 : colours)) >> 32);
}

std::vector<std::int32_t> Deal::board(std::uint32_t number, std::uint32_t part, int rows, int cols, int colours) {
    Deal deal(number, part);
    std::vector<std::int32_t> cells(static_cast<std::size_t>(rows > 0 && cols > 0 ? rows * cols : 0));
    for (std::int32_t& cell : cells) cell = deal.nextKind(colours);
    return cells;
}

std::uint32_t Deal::fromRandom(std::uint32_t random31) { return kFirst + random31 % (kLast - kFirst + 1); }

std::uint32_t Deal::ofDay(std::int64_t daysSinceEpoch) {
    // The day mixed with a constant of its own, so that the day's deal is no neighbour of the
    // deals numbered near the day count.
    std::uint64_t state = static_cast<std::uint64_t>(daysSinceEpoch) ^ 0x6461696c79646561ULL;
    return fromRandom(static_cast<std::uint32_t>(splitmix(state) >> 33));
}

}  // namespace rules
