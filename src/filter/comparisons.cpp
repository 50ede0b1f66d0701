/*
 * Decides one comparison of a filter expression and writes the verdict into `result`: for the
 * site, and for each sample if the operands have samples. compare_operands picks the way: an
 * operand with its own compare function is left to that function, and otherwise two strings or two
 * lists of numbers are compared here. Lists pass if any of their combinations passes, and a shared
 * rule settles pairs with a missing side.
 */
#include "filter/comparisons.h"

#include <algorithm>

#include "framework/Error.h"

namespace tessary {
namespace {

using Values = std::span<const double>;

/// Up to here single precision holds every integer.
constexpr double kExactFloatLimit = 16777216.0;

/// The verdict on a pair of which one or both are missing: missing equals only itself, and is
/// neither less nor greater than anything.
bool missing_pair_passes(TokenKind op, bool both_missing) {
    // So missing != 5 passes, while missing != missing and missing < 5 both fail.
    if (is_negated(op)) return !both_missing;
    return (op == TOK_EQ || op == TOK_LIKE) && both_missing;
}

/// Asks `passes` about each sample that the operator uses; the site passes with any of them.
template <class Test>
void judge_samples(token_t& result, Test passes) {
    // Flags are only ever set here, never cleared, so they must be false on entry. With no sample
    // in use, the site does not pass.
    for (size_t sample = 0; sample < result.nsamples(); ++sample) {
        if (!result.usmpl[sample] || !passes(sample)) continue;
        result.sample_pass[sample] = 1;
        result.site_pass = true;
    }
}

bool numbers_pass(TokenKind op, double x, double y) {
    if (is_missing_value(x) || is_missing_value(y))
        return missing_pair_passes(op, is_missing_value(x) && is_missing_value(y));
    // Records hold their fractions in single precision: a stored 0.1 must equal a written one.
    if (x <= kExactFloatLimit && y <= kExactFloatLimit) {
        // A 0.1 held as float and then widened differs from the double 0.1; narrowing both makes
        // them equal. Beyond the limit this would merge distinct integers, 16777217 becoming
        // 16777216, so such pairs stay in double precision.
        x = static_cast<float>(x);
        y = static_cast<float>(y);
    }
    switch (op) {
        case TOK_LT:
            return x < y;
        case TOK_LE:
            return x <= y;
        case TOK_GT:
            return x > y;
        case TOK_GE:
            return x >= y;
        case TOK_NE:
            return x != y;
        default:
            return x == y;
    }
}

// One passing pair is enough, also for !=: {1, 2} != {1} holds, because 2 differs from 1. An empty
// list has no pairs and fails with every operator, so the callers deal with empty lists first.
bool any_pair_passes(TokenKind op, Values a, Values b) {
    for (const double x : a)
        for (const double y : b)
            if (numbers_pass(op, x, y)) return true;
    return false;
}

// Compares first with first, second with second. `b` must be at least as long as `a`, which
// compare_sample_numbers ensures by checking the values per sample.
bool any_position_passes(TokenKind op, Values a, Values b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (numbers_pass(op, a[i], b[i])) return true;
    return false;
}

void compare_site_numbers(const token_t& a, const token_t& b, token_t& result) {
    // An empty list stands for one missing value, so that the missing rule applies to it. The
    // array must outlive the spans made from it, hence a local of this function.
    const double missing[] = {missing_value()};
    const auto or_missing = [&](Values values) { return values.empty() ? missing : values; };
    result.site_pass = any_pair_passes(result.kind, or_missing(a.values), or_missing(b.values));
}

// When both sides have samples, a sample's values are compared position by position. When only one
// has, each sample's values are compared with the whole list of the other side, in any pairing.
void compare_sample_numbers(const token_t& a, const token_t& b, token_t& result) {
    const bool paired = a.has_samples() && b.has_samples();
    const bool has_values = !a.values.empty() && !b.values.empty();
    if (paired && has_values && a.values_per_sample != b.values_per_sample)
        error("Incompatible number of per-sample values in comparison: %zu vs %zu\n",
              a.values_per_sample, b.values_per_sample);
    if (paired && a.nsamples() != b.nsamples())
        error("Incompatible number samples in comparison: %zu vs %zu\n", a.nsamples(),
              b.nsamples());

    const auto holds_missing = [](Values values) {
        return values.empty() || std::ranges::any_of(values, is_missing_value);
    };
    judge_samples(result, [&](size_t sample) {
        // judge_samples looks only at the samples that the result uses; a pair also needs the
        // sample to be in use on both sides.
        if (paired && !(a.usmpl[sample] && b.usmpl[sample])) return false;
        const Values x = a.has_samples() ? a.sample_values(sample) : a.values;
        const Values y = b.has_samples() ? b.sample_values(sample) : b.values;
        // Without values on one side no pair exists, and even != would fail. The missing rule
        // decides instead, counting a list as missing if it is empty or has any missing value.
        if (!has_values)
            return missing_pair_passes(result.kind, holds_missing(x) && holds_missing(y));
        return paired ? any_position_passes(result.kind, x, y) : any_pair_passes(result.kind, x, y);
    });
}

/// Compares two comma-separated lists, or matches the items of `a` when there is a `regex`.
bool texts_pass(filter_t& filter, TokenKind op, std::string_view a, std::string_view b,
                const std::optional<Regex>& regex) {
    const auto is_missing = [](std::string_view text) { return text.empty() || text == "."; };
    // Reached when a side is empty; "." then counts as missing too. Two "." need no such care, as
    // they are equal as text.
    if (a.empty() || b.empty()) return missing_pair_passes(op, is_missing(a) && is_missing(b));
    return any_item(a, [&](std::string_view x) {
        if (!regex)
            return any_item(b, [&](std::string_view y) { return (x == y) != is_negated(op); });
        // The item is copied into the filter's scratch string, which is reused to avoid an
        // allocation per item.
        const bool found = regex->found_in(filter.tmp_str.assign(x));
        // With !~ a missing item "." passes even if the pattern, such as ".*", would match it.
        return op == TOK_LIKE ? found : !found || x == ".";
    });
}

// Only the regex of `b` is consulted, so a pattern has to be the right-hand operand.
void cmp_vector_strings(filter_t& filter, const token_t& a, const token_t& b, token_t& result) {
    const TokenKind op = result.kind;
    if (!is_equality(op) && !is_match(op))
        filter.fail("Strings can be compared only with ==, !=, ~ and !~");
    if (a.has_samples() && b.has_samples())
        filter.fail("Two per-sample strings cannot be compared");

    if (!result.has_samples()) {
        result.site_pass = texts_pass(filter, op, a.str_value, b.str_value, b.regex);
        return;
    }
    judge_samples(result, [&](size_t sample) {
        return texts_pass(filter, op, a.has_samples() ? a.sample_text(sample) : a.str_value,
                          b.has_samples() ? b.sample_text(sample) : b.str_value, b.regex);
    });
}

}  // namespace

void compare_operands(filter_t& filter, const bcf1_t& rec, const token_t& a, const token_t& b,
                      token_t& result) {
    // The right operand's function takes precedence if both have one. It receives its own operand
    // first, so the sides change places, which == and != do not notice. These functions give a
    // verdict for the site only.
    if (b.compare)
        result.site_pass = b.compare(filter, rec, result.kind, b, a);
    else if (a.compare)
        result.site_pass = a.compare(filter, rec, result.kind, a, b);
    else if (a.is_string != b.is_string)
        error("Error: cannot use arithmetic operators to compare strings and numbers\n");
    else if (a.is_string)
        cmp_vector_strings(filter, a, b, result);
    else if (result.has_samples())
        compare_sample_numbers(a, b, result);
    else
        compare_site_numbers(a, b, result);
}

bool filters_cmp_id(filter_t&, const bcf1_t&, TokenKind op, const token_t& own,
                    const token_t& other) {
    if (!is_equality(op)) error("Only == and != operators are supported for ID\n");
    // A set of IDs, where there is one, replaces the text comparison: == asks whether the record's
    // ID is in it. Otherwise the other side must be a non-empty text without samples.
    if (other.id_set) return other.id_set->contains(own.str_value) != is_negated(op);
    if (other.str_value.empty() || other.has_samples())
        error("Error occurred while evaluating the expression\n");
    return (own.str_value == other.str_value) != is_negated(op);
}

bool filters_cmp_filter(filter_t&, const bcf1_t& rec, TokenKind op, const token_t& own,
                        const token_t&) {
    if (!is_equality(op)) error("Only == and != operators are supported for FILTER\n");
    // htslib fills d.flt only when the record's FILTER part is unpacked, so that must have
    // happened before. A record without filters matches only a negative hdr_id; with several, ==
    // asks whether the ID is among them and != whether it is absent.
    const std::span<const int> ids(rec.d.flt, rec.d.n_flt);
    const bool held = ids.empty() ? own.hdr_id < 0 : std::ranges::count(ids, own.hdr_id) > 0;
    return held != is_negated(op);
}

bool filters_cmp_bit_and(filter_t&, const bcf1_t&, TokenKind op, const token_t& own,
                         const token_t& other) {
    // Uses the first value of each side, so neither may be empty. 6 and 3 share the bit 2 and
    // pass; 4 and 3 share none and pass only if the operator is negated.
    const int shared = static_cast<int>(own.values[0]) & static_cast<int>(other.values[0]);
    return (shared != 0) != is_negated(op);
}

}  // namespace tessary
