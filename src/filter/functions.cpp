/*
 * Computes the functions of the filter language, from sums and medians to text lengths and the
 * binomial test, as steps of the stack machine. Each takes its argument from the top of the stack,
 * writes to `result` and returns the number of operands used, which the evaluator then removes.
 * Results per sample take over the sample selection of the argument; results for the site are
 * appended to `values`, which stays empty when there is nothing to report. The table at the end
 * ties token kinds to this code.
 */
#include "filter/functions.h"

#include <htslib/kfunc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

#include "filter/genotype_loaders.h"
#include "framework/Error.h"

namespace tessary {
namespace {

const token_t& argument_of(const filter_t& filter, TokenStack stack) {
    if (stack.empty()) filter.fail("A function lacks its argument");
    return *stack.back();
}

/// Gives the result `value(sample)` for each sample that the argument uses.
template <class Value>
void set_per_sample(const token_t& argument, token_t& result, Value value) {
    // This has to come first, as the number of samples and the selection in `usmpl` used below are
    // those of the argument.
    result.adopt_samples(argument);
    result.make_sample_blocks(1);
    for (size_t sample = 0; sample < result.nsamples(); ++sample)
        if (result.usmpl[sample]) result.values[sample] = value(sample);
}

// Summaries. Each gets at least one value, none of them missing, and may reorder them.

using Summary = double (*)(std::span<double> values);

double largest(std::span<double> values) {
    // A NaN among the values is passed over, because std::max keeps its first argument when the
    // comparison is false. If there is nothing but NaN, the result is minus infinity.
    return std::accumulate(values.begin(), values.end(), -HUGE_VAL,
                           [](double a, double b) { return std::max(a, b); });
}

double smallest(std::span<double> values) {
    return std::accumulate(values.begin(), values.end(), HUGE_VAL,
                           [](double a, double b) { return std::min(a, b); });
}

double sum(std::span<double> values) { return std::accumulate(values.begin(), values.end(), 0.0); }

double mean(std::span<double> values) { return sum(values) / static_cast<double>(values.size()); }

/// Ascending. Sorting needs a place for the NaN that 0/0 gives, so it comes last.
bool compare_doubles(double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

double median(std::span<double> values) {
    std::ranges::sort(values, compare_doubles);
    // For 20, 1, 10, 2 the sorted values are 1, 2, 10, 20 and `middle` is 2, so the result is (2 +
    // 10) / 2 = 6.
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Divides by the number of values, not by one less: 2 and 4 have the mean 3 and squared deviations
// 1 and 1, which gives 1. The deviations overwrite the input, which is a scratch copy.
double standard_deviation(std::span<double> values) {
    if (values.size() == 1) return 0;
    const double centre = mean(values);
    for (double& value : values) value = (value - centre) * (value - centre);
    return std::sqrt(mean(values));
}

// Copies the values that are present into a buffer shared by the whole filter, since a summary may
// reorder or overwrite them. The next call reuses the buffer. Without any value the result is
// missing and `summary` is not called, so mean and median need no check for an empty input.
double summarise(filter_t& filter, std::span<const double> values, Summary summary) {
    std::vector<double>& present = filter.tmp_float;
    present.clear();
    std::ranges::remove_copy_if(values, std::back_inserter(present), is_missing_value);
    return present.empty() ? missing_value() : summary(present);
}

enum Scope { kWholeSite, kEachSample };

// For the whole site the values of all samples are pooled: depths of 10, missing and 20 have the
// maximum 20. The variant for each sample does the same as the other when its argument has no
// samples, as with an INFO field.
template <Summary summary, Scope scope>
size_t func_summary(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    const token_t& argument = argument_of(filter, stack);
    if (argument.is_string) filter.fail("Strings cannot be summarised as numbers");
    if (scope == kEachSample && argument.has_samples()) {
        set_per_sample(argument, result, [&](size_t sample) {
            return summarise(filter, argument.sample_values(sample), summary);
        });
    } else {
        const double value = summarise(filter, argument.values, summary);
        if (!is_missing_value(value)) result.values.push_back(value);
    }
    return 1;
}

// Functions of each value.

template <class Transform>
void transform_values(const token_t& argument, token_t& result, Transform transform) {
    result.adopt_samples(argument);
    result.values_per_sample = argument.values_per_sample;
    // Missing values are copied in place rather than dropped, so that every value keeps its
    // position and the blocks of the samples stay aligned.
    for (const double value : argument.values)
        result.values.push_back(is_missing_value(value) ? value : transform(value));
}

size_t func_abs(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    const token_t& argument = argument_of(filter, stack);
    if (argument.is_string) error("ABS() can be applied only on numeric values\n");
    transform_values(argument, result, [](double value) { return std::fabs(value); });
    return 1;
}

size_t func_phred(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    // For 0.001 the logarithm is about -6.908 and the result 30. A probability of 0 gives plus
    // infinity.
    constexpr double kPhredPerLog = -4.34294481903;  // -10 / ln 10
    const token_t& argument = argument_of(filter, stack);
    if (argument.is_string) error("PHRED() can be applied only on numeric values\n");
    transform_values(argument, result, [](double value) { return kPhredPerLog * std::log(value); });
    result.sample_pass = argument.sample_pass;
    return 1;
}

// Lengths and counts.

size_t item_count(std::string_view text) {
    return text.empty() ? 0 : std::ranges::count(text, ',') + 1;
}

/// Appends the length of each item if the operand chose a list of them, else that of the text.
void append_lengths(const token_t& argument, std::string_view text, std::vector<double>& lengths) {
    const auto append = [&](std::string_view item) {
        lengths.push_back(static_cast<double>(item.size()));
    };
    // With a list chosen, "ab,c" gives 2 and 1; with a single item the text is taken whole and
    // gives 4. A lone "." then counts as length 0, while an empty text adds nothing.
    if (!argument.idxs.is_single())
        for_each_item(text, append);
    else if (!text.empty())
        append(text == "." ? "" : text);
}

size_t func_strlen(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    const token_t& argument = argument_of(filter, stack);
    if (!argument.is_string) return 1;
    if (!argument.has_samples()) {
        append_lengths(argument, argument.str_value, result.values);
        return 1;
    }

    result.adopt_samples(argument);
    // The samples need blocks of equal width, so the longest list sets it. With lists chosen,
    // "a,bcd" and "ef" give a width of 2 and the values 1, 3, 2, end. A sample that is not used
    // gets a block of end markers.
    size_t& width = result.values_per_sample;
    for (size_t sample = 0; sample < result.nsamples(); ++sample)
        width = std::max(width, item_count(argument.sample_text(sample)));
    for (size_t sample = 0; sample < result.nsamples(); ++sample) {
        if (result.usmpl[sample])
            append_lengths(argument, argument.sample_text(sample), result.values);
        result.values.resize((sample + 1) * width, vector_end_value());
    }
    return 1;
}

double passing_samples(const token_t& argument) {
    return static_cast<double>(std::ranges::count(argument.sample_pass, 1));
}

size_t func_count(filter_t& filter, bcf1_t&, token_t& result, TokenStack stack) {
    const token_t& argument = argument_of(filter, stack);
    const size_t items =
        argument.is_string ? item_count(argument.str_value) : argument.values.size();
    // With samples this counts those that passed the argument's own test, not their values.
    // Without samples it counts the values, or the items between commas of a text.
    result.values.push_back(argument.has_samples() ? passing_samples(argument)
                                                   : static_cast<double>(items));
    return 1;
}

/// N_PASS and F_PASS. Only the samples that passed get the figure, so that comparing it keeps them.
size_t func_npass(filter_t& filter, bcf1_t& rec, token_t& result, TokenStack stack) {
    if (stack.empty()) filter.fail("Error parsing the expresion");
    const token_t& argument = *stack.back();
    if (!argument.has_samples())
        error("The function %s works with FORMAT fields\n", result.field_name.c_str());

    double figure = passing_samples(argument);
    // The name tells the two functions apart. If 3 of 4 samples pass, N_PASS gives 3 and F_PASS
    // 0.75; the divisor is every sample of the record, including those the argument does not use.
    // The fourth sample gets -1, so N_PASS>2 does not hold for it.
    if (result.field_name.starts_with('F')) figure = rec.n_sample ? figure / rec.n_sample : 0;
    set_per_sample(argument, result,
                   [&](size_t sample) { return argument.sample_pass[sample] ? figure : -1; });
    result.sample_pass = argument.sample_pass;
    return 1;
}

// The binomial test.

/// The two-sided p-value for two counts of equally likely outcomes.
double binomial_p(double a, double b) {
    a = std::trunc(a);
    b = std::trunc(b);
    const bool are_counts = a >= 0 && b >= 0 && std::isfinite(a + b);  // a missing value is none
    if (!are_counts || a + b == 0) return missing_value();
    if (a == b) return 1;
    // The upper tail is doubled and capped at 1. For counts of 3 and 1, at least 3 of 4 has the
    // probability 5/16, so the result is 0.625. The smaller count plus one is what makes the tail
    // include the larger count itself.
    return std::min(2 * kf_betai(std::max(a, b), std::min(a, b) + 1, 0.5), 1.0);
}

double value_at(std::span<const double> values, size_t index) {
    return index < values.size() ? values[index] : missing_value();
}

/// Tests, in each sample, the counts of the two alleles of its genotype.
void binom_of_genotypes(const filter_t& filter, bcf1_t& rec, const token_t& counts,
                        token_t& result) {
    const bcf_fmt_t* genotypes = genotypes_for(filter, rec, counts);
    set_per_sample(counts, result, [&](size_t sample) {
        if (!genotypes) return missing_value();
        // The alleles serve as indexes into the counts: genotype 0/2 with counts 12,0,9 tests 12
        // against 9. The index is checked against the record before it is used, and a count that
        // the sample lacks makes the result missing.
        const StoredGenotype genotype(*genotypes, sample);
        const int first = genotype.allele(0), second = genotype.allele(1);
        if (std::min(first, second) == StoredGenotype::kNoAllele) return missing_value();
        check_allele_index(filter, rec, sample, std::max(first, second));
        const std::span<const double> values = counts.sample_values(sample);
        return binomial_p(value_at(values, first), value_at(values, second));
    });
}

void binom_of_sample_pairs(const filter_t& filter, const bcf1_t& rec, const token_t& a,
                           const token_t& b, token_t& result) {
    // The values are indexed by sample number below, which is right only with one value per
    // sample. If either side has no values at all, each sample that is used gets a missing result
    // instead of an error.
    const bool has_values = !a.values.empty() && !b.values.empty();
    if (has_values && (a.values_per_sample != 1 || b.values_per_sample != 1))
        error("Expected one value per binom() argument, found %zu and %zu at %s\n",
              a.values_per_sample, b.values_per_sample, filter.locus(rec).c_str());
    set_per_sample(a, result, [&](size_t sample) {
        return has_values ? binomial_p(a.values[sample], b.values[sample]) : missing_value();
    });
}

// With one argument `a` and `b` are the same token. At a site it must then hold two values, the
// first and last of which are tested; with two arguments each must hold one. Any other number
// leaves the result empty. `arg_count` comes from the compiler, and that many operands are
// removed.
size_t func_binom(filter_t& filter, bcf1_t& rec, token_t& result, TokenStack stack) {
    const size_t arguments = result.arg_count;
    if (arguments != 1 && arguments != 2) error("Error: binom() takes one or two arguments\n");
    const token_t &a = *stack[stack.size() - arguments], &b = *stack.back();
    if (a.is_string || b.is_string) filter.fail("BINOM() can be applied only on numeric values");

    if (a.has_samples() && arguments == 1) {
        binom_of_genotypes(filter, rec, a, result);
    } else if (a.has_samples()) {
        binom_of_sample_pairs(filter, rec, a, b, result);
    } else if (const size_t each = 2 / arguments;
               a.values.size() == each && b.values.size() == each) {
        const double p = binomial_p(a.values.front(), b.values.back());
        if (!is_missing_value(p)) result.values.push_back(p);
    }
    return arguments;
}

size_t perl_exec(filter_t&, bcf1_t&, token_t&, TokenStack) { refuse_perl(); }

constexpr std::pair<TokenKind, ApplyFunction> kFunctions[] = {
    {TOK_MAX, func_summary<largest, kWholeSite>},
    {TOK_MIN, func_summary<smallest, kWholeSite>},
    {TOK_AVG, func_summary<mean, kWholeSite>},
    {TOK_SUM, func_summary<sum, kWholeSite>},
    {TOK_MEDIAN, func_summary<median, kWholeSite>},
    {TOK_STDEV, func_summary<standard_deviation, kWholeSite>},
    {TOK_SMPL_MAX, func_summary<largest, kEachSample>},
    {TOK_SMPL_MIN, func_summary<smallest, kEachSample>},
    {TOK_SMPL_AVG, func_summary<mean, kEachSample>},
    {TOK_SMPL_SUM, func_summary<sum, kEachSample>},
    {TOK_SMPL_MEDIAN, func_summary<median, kEachSample>},
    {TOK_SMPL_STDEV, func_summary<standard_deviation, kEachSample>},
    {TOK_ABS, func_abs},
    {TOK_PHRED, func_phred},
    {TOK_STRLEN, func_strlen},
    {TOK_COUNT, func_count},
    {TOK_FUNC, func_npass},
    {TOK_BINOM, func_binom},
    {TOK_PERL, perl_exec},
};

}  // namespace

// Null tells bind_tokens to look for an operator instead. It has to be asked with the kind from
// the parser: binding sets the kind of each function to TOK_FUNC, and a second lookup would find
// func_npass for all of them.
ApplyFunction function_of(TokenKind kind) {
    for (const auto& [function, apply] : kFunctions)
        if (function == kind) return apply;
    return nullptr;
}

void refuse_perl() {
    error(
        "\nPerl filtering requires running `configure --enable-perl-filters` at compile time.\n\n");
}

}  // namespace tessary
