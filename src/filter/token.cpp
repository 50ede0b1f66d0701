/*
 * Keeps a token's per-record state: reset clears the results but not `usmpl`, so the samples
 * adopted on the first record stay in force for later ones.
 */
#include "filter/token.h"

#include <algorithm>
#include <cinttypes>

#include "framework/Error.h"

namespace tessary {

void token_t::reset() {
    values.clear();
    values_per_sample = 0;
    str_value.clear();
    text_ends.clear();
    site_pass = false;
    if (has_samples()) std::ranges::fill(sample_pass, 0);
}

// Three samples of width 2 get six entries; a width of 0 leaves `values` empty, so the whole token
// is missing.
void token_t::make_sample_blocks(size_t width) {
    values_per_sample = width;
    values.assign(nsamples() * width, missing_value());
}

void token_t::adopt_samples(const token_t& operand) {
    if (!has_samples()) usmpl = operand.usmpl;
}

// Samples 1,0,0 and 0,0,1 give 1,0,1.
void token_t::adopt_samples(const token_t& a, const token_t& b) {
    if (has_samples()) return;
    usmpl = a.has_samples() ? a.usmpl : b.usmpl;
    for (size_t sample = 0; sample < b.nsamples(); ++sample) usmpl[sample] |= b.usmpl[sample];
}

void filter_t::fail(const char* format, ...) const {
    std::string problem;
    va_list args;
    va_start(args, format);
    vcatprintf(problem, format, args);
    va_end(args);
    error("%s\nThe expression: [%s]\n", problem.c_str(), expr.c_str());
}

std::string filter_t::locus(const bcf1_t& rec) const {
    return strprintf("%s:%" PRId64, or_null(bcf_seqname(hdr, &rec)), rec.pos + 1);
}

}  // namespace tessary
