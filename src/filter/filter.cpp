/*
 * Runs a compiled expression on one record, using a stack of pointers into the filter's own
 * tokens. Operands load their values and are pushed; an operator or function reads its operands
 * from the top, writes into its own token and takes their place. The record is unpacked first
 * because the loaders read from it. The one token left at the end supplies the verdicts for the
 * site and the samples.
 */
#include "filter/filter.h"

#include <algorithm>

#include "filter/compiler.h"
#include "filter/token.h"
#include "framework/Error.h"

namespace tessary {
namespace {

/// Runs the program and returns the token that holds its result.
token_t& evaluate(filter_t& filter, bcf1_t& rec) {
    std::vector<token_t*>& stack = filter.flt_stack;
    stack.clear();
    for (token_t& token : filter.tokens) {
        if (token.apply) {
            token.reset();
            // `apply` returns how many operands it used up. In QUAL>30 two tokens wait, `>` uses
            // both, and pushing its own token leaves one.
            stack.resize(stack.size() - token.apply(filter, rec, token, stack));
        } else if (token.load) {
            token.reset();
            token.load(filter, rec, token);
        }
        stack.push_back(&token);
    }
    if (stack.size() != 1)
        error("Error occurred while processing the filter \"%s\" (2:%zu)\n", filter.expr.c_str(),
              stack.size());
    return *stack.back();
}

}  // namespace

CompiledFilter filter_init(const bcf_hdr_t* hdr, std::string_view expression) {
    CompiledFilter filter(new filter_t);
    filter->hdr = hdr;
    filter->expr = expression;
    compile_expression(*filter);
    return filter;
}

void filter_destroy(filter_t* filter) { std::default_delete<filter_t>()(filter); }

int filter_test(filter_t* filter, bcf1_t* rec, const uint8_t** sample_pass) {
    if (bcf_unpack(rec, filter->max_unpack) < 0)
        error("Cannot unpack the record at %s", filter->locus(*rec).c_str());

    token_t& result = evaluate(*filter, *rec);
    if (sample_pass) {
        // N_PASS and PHRED hand on the samples of their argument, but a value alone passes nothing.
        if (!result.has_samples() || !result.site_pass)
            std::ranges::fill(result.sample_pass, result.site_pass);
        *sample_pass = filter->nsamples > 0 ? result.sample_pass.data() : nullptr;
    }
    return result.site_pass;
}

int filter_max_unpack(const filter_t* filter) { return filter->max_unpack; }

}  // namespace tessary
