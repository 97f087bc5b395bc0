// A finished game as a client submits it, read from the request's JSON and checked field by
// field. Whatever is wrong is one line for the 400 answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/DealId.h"
#include "server/GameReplay.h"

namespace gf::scores {

// The longest body a submission may have: a classic game of the most moves written loosely fits
// in a tenth of it.
constexpr std::size_t kMaxBodyBytes = 16 * 1024;
// A player's name: 1 to 24 characters (Unicode code points), at most this many bytes.
constexpr std::size_t kMaxNameChars = 24;
constexpr std::size_t kMaxNameBytes = 96;

struct Submission {
    std::string mode;  // "classic"
    rules::DealId deal;
    std::vector<Move> moves;
    std::string name;
    std::string id;  // the client's idempotency key
    // The moves as the store keeps them: [[row,col],…] with no spaces.
    std::string movesText() const;
};

struct SubmissionParse {
    std::optional<Submission> submission;
    std::string error;
};

// Reads {"mode", "deal", "moves", "name", "id"}; other fields (a claimed "score" among them) are
// not read.
SubmissionParse parseSubmission(std::string_view body);

// Why `name` cannot be shown on a leaderboard, or empty when it can: it must be UTF-8, 1 to 24
// characters, with no control, invisible or direction-changing characters and no space at either
// end.
std::string nameProblem(std::string_view name);

// Why `id` is no idempotency key, or empty: 8 to 64 of A-Z a-z 0-9 '-' '_'.
std::string idProblem(std::string_view id);

// Reads the "deal" of a request: a deal id, or a bare deal number.
rules::DealIdParse parseDealField(std::string_view text);

}  // namespace gf::scores
