// Reading and checking a submission.
#include "server/Submission.h"

#include <nlohmann/json.hpp>

namespace gf::scores {

namespace {

using nlohmann::json;

// A submission nests three deep ({"moves": [[r, c]]}); deeper is refused while reading, before a
// deep tree is built.
constexpr int kMaxDepth = 3;
// Its own type, so that parseSubmission can tell this stop, thrown from the parser's callback,
// from a JSON syntax error.
struct TooDeep {};

// The code point at `pos` of valid UTF-8 (advancing `pos`), or -1 for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
long nextCodePoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    long value = 0;
    // Leads 0xc0 and 0xc1 could only start overlong two-byte forms, and those above 0xf4 only
    // values past U+10FFFF, so they end in the -1 of the last branch, as do stray continuation
    // bytes.
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, value = lead & 0x07;
    } else {
        return -1;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // is refused without reading past it.
    if (pos + static_cast<std::size_t>(length) > text.size()) return -1;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xc0) != 0x80) return -1;
        // Each continuation byte adds six bits: for C3 A9, 0x03 becomes 0x03 << 6 | 0x29, which is
        // 0xE9.
        value = (value << 6) | (next & 0x3f);
    }
    pos += static_cast<std::size_t>(length);
    // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong. Two-byte forms need no
    // such test, because their leads start at 0xc2.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10ffff))) return -1;
    if (value >= 0xd800 && value <= 0xdfff) return -1;
    return value;
}

// Characters a name may not hold: controls, line and paragraph separators, the invisible ones
// (zero-width, word joiner, byte order mark, tags) and those that turn the direction of the text
// around it, and the noncharacters.
bool unshowable(long c) {
    // The test against 0xfffe matches the last two code points of every plane, such as U+FFFE and
    // U+1FFFF. U+200D lies in the range from 0x200b, so emoji joined with it are refused.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x180e || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c == 0xfeff || (c >= 0xfdd0 && c <= 0xfdef) ||
           (c & 0xfffe) == 0xfffe || (c >= 0xfff9 && c <= 0xfffb) || (c >= 0xe0000 && c <= 0xe007f);
}

// Tabs and line breaks are not listed, because unshowable has refused them before nameProblem
// asks.
bool isSpace(long c) { return c == ' ' || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f || c == 0x3000; }

std::string typeName(const json& value) { return value.type_name(); }

}  // namespace

// The moves (0,1) and (2,3) give [[0,1],[2,3]]; no moves give [].
std::string Submission::movesText() const {
    std::string out = "[";
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i) out += ',';
        out += '[' + std::to_string(moves[i].row) + ',' + std::to_string(moves[i].col) + ']';
    }
    return out + ']';
}

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    // Twenty-four characters of at most 4 bytes make 96, so valid text past that is too long
    // already and need not be decoded. Shorter text can still fail the count below: 30 ASCII
    // letters are only 30 bytes.
    if (name.size() > kMaxNameBytes) return "the name is longer than " + std::to_string(kMaxNameChars) + " characters";
    std::size_t pos = 0, count = 0;
    long first = -1, last = -1;
    while (pos < name.size()) {
        const long c = nextCodePoint(name, pos);
        if (c < 0) return "the name is not valid UTF-8";
        if (unshowable(c)) return "the name holds a control or invisible character";
        if (first < 0) first = c;
        last = c;
        ++count;
    }
    if (count > kMaxNameChars) return "the name is longer than " + std::to_string(kMaxNameChars) + " characters";
    if (isSpace(first) || isSpace(last)) return "the name starts or ends with a space";
    return {};
}

std::string idProblem(std::string_view id) {
    // Bytes are counted here, which equals characters for any id that passes the ASCII check
    // below.
    if (id.size() < 8 || id.size() > 64) return "the id is not 8 to 64 characters long";
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return "the id holds a character other than letters, digits, '-' and '_'";
    }
    return {};
}

rules::DealIdParse parseDealField(std::string_view text) { return rules::parseDealId(text); }

SubmissionParse parseSubmission(std::string_view body) {
    SubmissionParse out;
    // Returns a copy of `out` with the error set and `submission` still empty, so a caller can
    // tell the outcome by whether `submission` holds a value.
    auto refuse = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    if (body.size() > kMaxBodyBytes) return refuse("the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
    json request;
    try {
        // The top-level object starts at depth 0, its fields are at 1, the pairs at 2 and their
        // numbers at 3, so a value inside a fourth level throws.
        request = json::parse(body.begin(), body.end(), [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        return refuse("the body nests deeper than a submission does");
    } catch (const json::parse_error& error) {
        return refuse("the body is not JSON (at byte " + std::to_string(error.byte) + ")");
    }
    if (!request.is_object()) return refuse("the body is not a JSON object");

    Submission submission;
    // The pointer leads into `request`, which must outlive its use. Null means the field is
    // missing, whereas a JSON null is found and then fails the type check.
    const auto field = [&](const char* key) -> const json* {
        const auto it = request.find(key);
        return it == request.end() ? nullptr : &*it;
    };

    const json* mode = field("mode");
    if (!mode) return refuse("\"mode\" is missing");
    if (!mode->is_string()) return refuse("\"mode\" is a " + typeName(*mode) + ", not a string");
    submission.mode = mode->get<std::string>();
    if (submission.mode == "survival" || submission.mode == "level") {
        return refuse("mode \"" + submission.mode + "\" is not ranked yet (only \"classic\" is)");
    }
    if (submission.mode != "classic") return refuse("\"mode\" is not one of the game's modes (\"classic\")");

    const json* deal = field("deal");
    if (!deal) return refuse("\"deal\" is missing");
    rules::DealIdParse dealId;
    // An integer is passed on as its decimal text, 42 as "42", so both forms go through one
    // parser. 42.0 is a float and is refused.
    if (deal->is_string()) {
        dealId = parseDealField(deal->get_ref<const std::string&>());
    } else if (deal->is_number_unsigned() || deal->is_number_integer()) {
        // A bare number: the first generator on the classic board.
        dealId = parseDealField(deal->dump());
    } else {
        return refuse("\"deal\" is a " + typeName(*deal) + ", not a deal id or number");
    }
    if (!dealId.id) return refuse(dealId.error);
    submission.deal = *dealId.id;

    const json* moves = field("moves");
    if (!moves) return refuse("\"moves\" is missing");
    if (!moves->is_array()) return refuse("\"moves\" is a " + typeName(*moves) + ", not a list of [row, column]");
    // The deal is read before the moves because its board sets both the most moves allowed and the
    // range of each cell.
    const int rows = submission.deal.rows, cols = submission.deal.cols;
    if (moves->size() > static_cast<std::size_t>(mostMoves(rows, cols))) {
        return refuse("\"moves\" has " + std::to_string(moves->size()) + " moves; a game on this board has at most " +
                      std::to_string(mostMoves(rows, cols)));
    }
    for (std::size_t i = 0; i < moves->size(); ++i) {
        const json& move = (*moves)[i];
        const std::string which = "move " + std::to_string(i + 1);
        if (!move.is_array() || move.size() != 2) return refuse(which + " is not a [row, column] pair");
        int cell[2] = {0, 0};
        for (std::size_t k = 0; k < 2; ++k) {
            const json& v = move[k];
            if (!v.is_number_integer() && !v.is_number_unsigned()) return refuse(which + " has a " + typeName(v) + " where a whole number goes");
            const bool unsignedValue = v.is_number_unsigned();
            // Caps an unsigned value at 1048576 before the signed conversion, so that one past the
            // range of long long, such as 18446744073709551615, meets the range check as a large
            // positive number.
            const long long value = unsignedValue ? static_cast<long long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1u << 20))
                                                  : v.get<long long>();
            const int limit = k == 0 ? rows : cols;
            // Rows and columns count from 0, so with 8 rows the last one accepted is 7.
            if (value < 0 || value >= limit) {
                return refuse(which + " is off the " + std::to_string(rows) + "x" + std::to_string(cols) + " board");
            }
            cell[k] = static_cast<int>(value);
        }
        submission.moves.push_back({cell[0], cell[1]});
    }

    const json* name = field("name");
    if (!name) return refuse("\"name\" is missing");
    if (!name->is_string()) return refuse("\"name\" is a " + typeName(*name) + ", not a string");
    submission.name = name->get<std::string>();
    if (std::string why = nameProblem(submission.name); !why.empty()) return refuse(why);

    const json* id = field("id");
    if (!id) return refuse("\"id\" is missing (a key of the client's own, so that a repeated submission counts once)");
    if (!id->is_string()) return refuse("\"id\" is a " + typeName(*id) + ", not a string");
    submission.id = id->get<std::string>();
    if (std::string why = idProblem(submission.id); !why.empty()) return refuse(why);

    // Handed over only after every check above has passed, so a `submission` that is present is
    // complete. Whether the moves are legal in the game is not tested here.
    out.submission = std::move(submission);
    return out;
}

}  // namespace gf::scores
