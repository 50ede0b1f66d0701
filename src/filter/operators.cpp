/*
 * Computes the operators that take the top two entries of the evaluation stack. operator_of picks
 * the function for a token kind; when applied, that function gets its operands from operands_of,
 * which also hands their samples to the result. Arithmetic fills `values`, while logic combines
 * `site_pass` and `sample_pass`. The result has to be reset beforehand, because an early return
 * leaves it untouched to mean "no value" or "not passed".
 */
#include "filter/operators.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "filter/comparisons.h"
#include "framework/Error.h"

namespace tessary {
namespace {

constexpr size_t kOperands = 2;

/// The left and the right operand. The result takes over the samples of both.
std::pair<const token_t&, const token_t&> operands_of(const filter_t& filter, token_t& result,
                                                      TokenStack stack) {
    // Has to precede the indexing, since with fewer than two entries the unsigned `size() - 2`
    // would wrap around.
    if (stack.size() < kOperands)
        error("Error occurred while processing the filter \"%s\" (1:%zu)\n", filter.expr.c_str(),
              stack.size());
    const token_t &a = *stack[stack.size() - 2], &b = *stack.back();
    result.adopt_samples(a, b);
    return {a, b};
}

/// A single site value goes with every value of the other operand; others pair up by position.
bool values_fit(const token_t& a, const token_t& b) {
    // Sample values do not count as a single site value, even if the header has one sample with
    // one value.
    const auto is_scalar = [](const token_t& x) {
        return !x.has_samples() && x.values.size() == 1;
    };
    return is_scalar(a) || is_scalar(b) ||
           (a.has_samples() == b.has_samples() && a.values.size() == b.values.size());
}

template <class Operation>
size_t calculate(filter_t& filter, bcf1_t& rec, token_t& result, TokenStack stack) {
    const auto [a, b] = operands_of(filter, result, stack);
    // Tested before the check for empty operands, so a text fails even on a record where it has no
    // value.
    if (a.is_string || b.is_string) filter.fail("Arithmetic operators cannot be used on strings");
    if (a.values.empty() || b.values.empty()) return kOperands;
    if (!values_fit(a, b))
        filter.fail("The numbers of values do not fit for arithmetic at %s: %zu vs %zu",
                    filter.locus(rec).c_str(), a.values.size(), b.values.size());

    result.values.assign(std::max(a.values.size(), b.values.size()), missing_value());
    result.values_per_sample = std::max(a.values_per_sample, b.values_per_sample);
    // A lone value is reused for every position: 1, missing, 3 plus a site value of 10 gives 11,
    // missing, 13. Padding in an operand becomes an ordinary missing value in the result.
    for (size_t i = 0; i < result.values.size(); ++i) {
        const double x = a.values[a.values.size() > 1 ? i : 0];
        const double y = b.values[b.values.size() > 1 ? i : 0];
        if (!is_missing_value(x) && !is_missing_value(y)) result.values[i] = Operation()(x, y);
    }
    // A token counts as missing as a whole only when `values` is empty, so a result with nothing
    // but missing entries is emptied.
    if (std::ranges::all_of(result.values, is_missing_value)) result.values.clear();
    return kOperands;
}

size_t compare(filter_t& filter, bcf1_t& rec, token_t& result, TokenStack stack) {
    const auto [a, b] = operands_of(filter, result, stack);
    compare_operands(filter, rec, a, b, result);
    return kOperands;
}

/// An operand without samples passes none, so this also serves when only one side has them.
template <class Combine>
void combine_samples(const token_t& a, const token_t& b, token_t& result, Combine combine) {
    for (size_t sample = 0; sample < result.nsamples(); ++sample)
        result.sample_pass[sample] = combine(a.sample_pass[sample], b.sample_pass[sample]);
}

size_t vector_logic_and(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    if (stack.size() < kOperands)
        error("Error occurred while processing the filter \"%s\". (nstack=%zu)\n",
              filter.expr.c_str(), stack.size());
    const auto [a, b] = operands_of(filter, result, stack);
    if (!a.site_pass || !b.site_pass) return kOperands;

    // With & the same sample must pass on both sides. If a passes only sample 0 and b only sample
    // 1, & fails the site, while && passes the site and both samples.
    if (result.kind == TOK_AND && a.has_samples() && b.has_samples()) {
        combine_samples(a, b, result, std::bit_and());
        result.site_pass = std::ranges::count(result.sample_pass, 1) > 0;
    } else {
        combine_samples(a, b, result, std::bit_or());
        result.site_pass = true;
    }
    return kOperands;
}

size_t vector_logic_or(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    if (stack.size() < kOperands)
        error("Error occurred while processing the filter \"%s\"\n", filter.expr.c_str());
    const auto [a, b] = operands_of(filter, result, stack);
    if (!a.site_pass && !b.site_pass) return kOperands;

    result.site_pass = true;
    // With ||, a site that passes brings in every sample in use, even those that pass neither
    // side. A failed site operand prevents this, and then only the samples that pass the other
    // side are kept.
    const bool site_operand_failed =
        (!a.has_samples() && !a.site_pass) || (!b.has_samples() && !b.site_pass);
    if (result.kind == TOK_OR || site_operand_failed)
        combine_samples(a, b, result, std::bit_or());
    else
        std::ranges::copy(result.usmpl, result.sample_pass.begin());
    return kOperands;
}

constexpr std::pair<TokenKind, ApplyFunction> kArithmeticAndLogic[] = {
    {TOK_ADD, calculate<std::plus<>>},
    {TOK_SUB, calculate<std::minus<>>},
    {TOK_MUL, calculate<std::multiplies<>>},
    {TOK_DIV, calculate<std::divides<>>},
    {TOK_AND, vector_logic_and},
    {TOK_ANDAND, vector_logic_and},
    {TOK_OR, vector_logic_or},
    {TOK_OROR, vector_logic_or},
};

}  // namespace

// Any kind that is not in the table gets `compare`, so a new operator needs an entry here or it is
// treated as a comparison.
ApplyFunction operator_of(TokenKind kind) {
    for (const auto& [op, apply] : kArithmeticAndLogic)
        if (op == kind) return apply;
    return compare;
}

}  // namespace tessary
