// A compiled expression: tokens in reverse Polish order, each with its value for the current
// record.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "filter/regex.h"
#include "filter/subscripts.h"
#include "framework/hts_handles.h"

namespace tessary {

enum TokenKind {
    TOK_VAL,
    TOK_LPAREN,
    TOK_RPAREN,
    TOK_LE,
    TOK_LT,
    TOK_EQ,
    TOK_GT,
    TOK_GE,
    TOK_NE,
    TOK_OR,
    TOK_AND,
    TOK_ADD,
    TOK_SUB,
    TOK_MUL,
    TOK_DIV,
    TOK_MAX,
    TOK_MIN,
    TOK_AVG,
    TOK_ANDAND,
    TOK_OROR,
    TOK_LIKE,
    TOK_NLIKE,
    TOK_SUM,
    TOK_ABS,
    TOK_STRLEN,
    TOK_FUNC,  // N_PASS and F_PASS from the start, every function once it is bound
    TOK_COUNT,
    TOK_PERL,
    TOK_BINOM,
    TOK_PHRED,
    TOK_MEDIAN,
    TOK_STDEV,
    TOK_SMPL_MAX,
    TOK_SMPL_MIN,
    TOK_SMPL_AVG,
    TOK_SMPL_MEDIAN,
    TOK_SMPL_STDEV,
    TOK_SMPL_SUM,
};

constexpr bool is_equality(TokenKind kind) { return kind == TOK_EQ || kind == TOK_NE; }
constexpr bool is_match(TokenKind kind) { return kind == TOK_LIKE || kind == TOK_NLIKE; }
constexpr bool is_negated(TokenKind kind) { return kind == TOK_NE || kind == TOK_NLIKE; }

/// A number that is absent, and the padding of a sample that has fewer values than others. Both
/// are NaNs that arithmetic never produces, so only their bits tell them.
constexpr uint64_t kMissingValueBits = 0x7FF0000000000001, kVectorEndBits = 0x7FF0000000000002;

inline double missing_value() { return std::bit_cast<double>(kMissingValueBits); }
inline double vector_end_value() { return std::bit_cast<double>(kVectorEndBits); }
inline bool is_vector_end(double value) { return std::bit_cast<uint64_t>(value) == kVectorEndBits; }
inline bool is_missing_value(double value) {
    return std::bit_cast<uint64_t>(value) == kMissingValueBits || is_vector_end(value);
}

struct filter_t;
struct token_t;
using TokenStack = std::span<const token_t* const>;

/// Fills an operand, which has been reset, from the record.
using ValueLoader = void (*)(filter_t& filter, bcf1_t& rec, token_t& token);

/// Computes an operator or function into `result`, which has been reset, from the top of the stack.
/// Returns the number of entries that it used.
using ApplyFunction = size_t (*)(filter_t& filter, bcf1_t& rec, token_t& result, TokenStack stack);

/// Decides a comparison that has rules of its own. `own` is the operand that brought them.
using TokenComparator = bool (*)(filter_t& filter, const bcf1_t& rec, TokenKind op,
                                 const token_t& own, const token_t& other);

/// An operand, operator or function. A constant has neither `load` nor `apply`.
struct token_t {
    // What compilation decides.
    TokenKind kind = TOK_VAL;
    size_t arg_count = 0;                // of a BINOM or PERL call
    std::optional<std::string> literal;  // a quoted text, without the quotes
    std::string field_name;              // the keyword or tag that is read
    int32_t hdr_id = -1;                 // of the tag or FILTER name
    int32_t line_type = -1;              // BCF_HL_FLT, BCF_HL_INFO or BCF_HL_FMT
    IndexList idxs;                      // which of the tag's values are read
    ValueLoader load = nullptr;
    ApplyFunction apply = nullptr;
    TokenComparator compare = nullptr;
    std::optional<std::unordered_set<std::string>> id_set;  // of an @file operand
    std::optional<Regex> regex;                             // of the right operand of ~ and !~
    bool is_string = false;

    /// 1 for each header sample in use; empty for a site value. Operators and functions take
    /// theirs from their operands on the first record.
    std::vector<uint8_t> usmpl;

    // The current record. A token without numbers or text is missing as a whole.
    std::vector<double> values;  // with samples: a block for each, missing where not in use
    size_t values_per_sample = 0;
    std::string str_value;          // with samples: their texts, one after the other
    std::vector<size_t> text_ends;  // where each sample's text ends
    bool site_pass = false;
    std::vector<uint8_t> sample_pass;

    bool has_samples() const { return !usmpl.empty(); }
    size_t nsamples() const { return usmpl.size(); }

    /// One sample's share, which is empty when the token has no value.
    std::span<const double> sample_values(size_t sample) const {
        if (values.empty()) return {};
        return std::span(values).subspan(sample * values_per_sample, values_per_sample);
    }
    std::string_view sample_text(size_t sample) const {
        if (text_ends.empty()) return {};
        const size_t begin = sample > 0 ? text_ends[sample - 1] : 0;
        return std::string_view(str_value).substr(begin, text_ends[sample] - begin);
    }

    /// Forgets the previous record and keeps the buffers.
    void reset();

    /// Gives each sample a block of `width` missing values.
    void make_sample_blocks(size_t width);

    /// Makes the token use the samples that `operand` uses, unless it already has its own.
    void adopt_samples(const token_t& operand);

    /// The same for the samples that either operand uses.
    void adopt_samples(const token_t& a, const token_t& b);
};

struct filter_t {
    const bcf_hdr_t* hdr = nullptr;
    std::string expr;
    std::vector<token_t> tokens;
    std::vector<token_t*> flt_stack;
    int max_unpack = BCF_UN_STR;
    size_t nsamples = 0;  // of the header, if the expression reads FORMAT data

    // Scratch space.
    std::vector<int> tmp_int;
    std::vector<double> tmp_float;
    std::string tmp_str;

    /// A fatal error that states the problem and quotes the expression.
    [[noreturn, gnu::format(printf, 2, 3)]] void fail(const char* format, ...) const;

    /// "contig:position" of a record, for messages.
    std::string locus(const bcf1_t& rec) const;
};

/// Whether `test` holds for one of the comma-separated items of `text`. An empty text has none.
template <class Test>
bool any_item(std::string_view text, Test test) {
    if (text.empty()) return false;
    for (size_t comma; (comma = text.find(',')) != std::string_view::npos;) {
        if (test(text.substr(0, comma))) return true;
        text.remove_prefix(comma + 1);
    }
    return test(text);
}

template <class Action>
void for_each_item(std::string_view text, Action action) {
    any_item(text, [&](std::string_view item) {
        action(item);
        return false;
    });
}

}  // namespace tessary
