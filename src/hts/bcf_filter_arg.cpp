#include "hts/bcf_filter_arg.h"

#include <algorithm>
#include <span>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

bool carries_any_filter(bcf1_t* record, const std::vector<int32_t>& ids) {
    unpack(record, BCF_UN_FLT);
    const std::span<const int> carried(record->d.flt, record->d.n_flt);
    return std::ranges::find_first_of(carried, ids) != carried.end();
}

}  // namespace

void bcf_vfilter_arg::init(const bcf_hdr_t* header) {
    if (!include_expr.empty() && !exclude_expr.empty())
        error("[E:%s:%d %s] Cannot use both --include-expr and --exclude-expr options",
              TESSARY_HERE, "init");
    if (!include_expr.empty()) filter_logic = kInclude;
    if (!exclude_expr.empty()) filter_logic = kExclude;
    compiled_for_ = nullptr;
    bind_to_header(header);
    needs_genotype_stats = min_ac > 0 || min_mac > 0 || min_af > 0 || min_maf > 0 ||
                           max_ac != kNoLimit || max_mac != kNoLimit || max_af < 1 || max_maf < 1 ||
                           min_call_rate > 0;
}

void bcf_vfilter_arg::bind_to_header(const bcf_hdr_t* header) {
    required_filter_ids.clear();
    for (const std::string& name : required_filters)
        required_filter_ids.push_back(bcf_hdr_id2int(header, BCF_DT_ID, name.c_str()));

    // A header that merely grew keeps its ids, and the expression must keep its meaning: a stray
    // INFO/MAC in one record is not to replace the computed MAC.
    if (filter_logic == 0 || header == compiled_for_) return;
    compiled_filter = filter_init(header, filter_logic == kInclude ? include_expr : exclude_expr);
    compiled_for_ = header;
}

bool bcf_vfilter_arg::passes_site_tests(bcf1_t* record) const {
    if (!required_filter_ids.empty() && !carries_any_filter(record, required_filter_ids))
        return false;
    if (compiled_filter && filter_test(compiled_filter.get(), record) != (filter_logic == kInclude))
        return false;
    if (min_qual > record->qual) return false;  // a missing QUAL is NaN and passes
    const int32_t n_alleles = record->n_allele;
    if (n_alleles > max_alleles || n_alleles < min_alleles) return false;
    return !snp_only || bcf_is_snp(record);
}

bool bcf_vfilter_arg::passes_genotype_stats(int32_t ac, int32_t an, size_t n_samples) const {
    if (n_samples > 0 && min_call_rate > an / (2.0 * n_samples)) return false;

    const int32_t mac = std::min(ac, an - ac);
    if (ac < min_ac || ac > max_ac || mac < min_mac || mac > max_mac) return false;

    constexpr double kPseudoCount = 5e-11;  // gives a site without calls the frequency 0.5
    const double af = (ac + kPseudoCount) / (an + 2 * kPseudoCount);
    const double maf = std::min(af, 1 - af);
    return af >= min_af && af <= max_af && maf >= min_maf && maf <= max_maf;
}

}  // namespace tessary
