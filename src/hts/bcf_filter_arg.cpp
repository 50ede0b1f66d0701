/*
 * Decides which variant records to keep, with one set of tests on a record's own columns and
 * another on allele counts that the caller supplies. Both read the same limits, and the first also
 * relies on FILTER ids and an expression bound to one header, so `init` has to run before it. The
 * verdict of the second set goes into a tally, along with the counts it was based on. From that
 * tally comes an explanation for a run in which no record passed.
 */
#include "hts/bcf_filter_arg.h"

#include <algorithm>
#include <cinttypes>
#include <span>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

// One shared id is enough. The unpacking has to come first, because htslib fills `d.flt` only
// then; a record whose FILTER is missing has no ids and so matches nothing.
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
    // Forgetting the header makes the next call compile the expression even when the same header
    // is passed again.
    compiled_for_ = nullptr;
    bind_to_header(header);
    // True as soon as one limit on counts, frequencies or call rate is set.
    needs_genotype_stats = min_ac > 0 || min_mac > 0 || min_af > 0 || min_maf > 0 ||
                           max_ac != kNoLimit || max_mac != kNoLimit || max_af < 1 || max_maf < 1 ||
                           min_call_rate > 0;
}

void bcf_vfilter_arg::bind_to_header(const bcf_hdr_t* header) {
    required_filter_ids.clear();
    // A name that the header lacks gives -1, which no record carries. It still stays in the list:
    // an empty list would switch the test off, and every record would pass it.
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
    // With an include expression a record that does not match is dropped, with an exclude
    // expression one that does.
    if (compiled_filter && filter_test(compiled_filter.get(), record) != (filter_logic == kInclude))
        return false;
    if (min_qual > record->qual) return false;  // a missing QUAL is NaN and passes
    const int32_t n_alleles = record->n_allele;
    // REF counts as an allele: a site with REF A and ALT C,G has 3, so a maximum of 2 drops it.
    if (n_alleles > max_alleles || n_alleles < min_alleles) return false;
    return !snp_only || bcf_is_snp(record);
}

// Gives the first test that fails, so the order of the tests decides the verdict: a record below
// both `min_ac` and the minor allele count limit is `kOther`.
bcf_vfilter_arg::GenotypeVerdict bcf_vfilter_arg::genotype_stats_verdict(int32_t ac, int32_t an,
                                                                         size_t n_samples) const {
    if (fails_call_rate(an, n_samples)) return GenotypeVerdict::kCallRate;

    // The rarer side counts: an `ac` of 97 among 100 called alleles gives 3.
    const int32_t mac = std::min(ac, an - ac);
    if (ac < min_ac || ac > max_ac) return GenotypeVerdict::kOther;
    if (fails_min_mac(ac, an)) return GenotypeVerdict::kMinorAlleleCount;
    if (mac > max_mac) return GenotypeVerdict::kOther;

    constexpr double kPseudoCount = 5e-11;  // gives a site without calls the frequency 0.5
    // With `ac` and `an` both 0 this is 5e-11 / 1e-10 = 0.5 rather than a division by zero.
    const double af = (ac + kPseudoCount) / (an + 2 * kPseudoCount);
    const double maf = std::min(af, 1 - af);
    return af >= min_af && af <= max_af && maf >= min_maf && maf <= max_maf
               ? GenotypeVerdict::kPassed
               : GenotypeVerdict::kOther;
}

// One record can raise several counters, so their sum may exceed the number of records dropped.
// Limits behind `kOther` are counted only when they decided the verdict.
void SiteFilterTally::add(const bcf_vfilter_arg& filter, bcf_vfilter_arg::GenotypeVerdict verdict,
                          int32_t ac, int32_t an, size_t n_samples) {
    using Verdict = bcf_vfilter_arg::GenotypeVerdict;
    if (verdict == Verdict::kPassed) return;
    // The call rate and the minor allele count are counted on their own, so that the message
    // names each of the two that a cure must lower, not only the first that the record failed.
    if (filter.fails_call_rate(an, n_samples)) {
        ++call_rate;
        if (an == 0) ++uncalled;
    }
    if (filter.fails_min_mac(ac, an)) ++minor_allele_count;
    if (verdict == Verdict::kOther) ++other_genotype_stats;
}

// Meant for a run in which every record was dropped, since the text says so of all `n_read`
// without checking it.
std::string SiteFilterTally::why_none_passed(const bcf_vfilter_arg& filter, const std::string& file,
                                             int64_t n_read, size_t n_samples) const {
    // Records dropped for their number of alleles alone give no message here.
    if (call_rate + minor_allele_count + other_genotype_stats == 0) return "";
    std::vector<std::string> causes;
    if (alleles > 0)
        causes.push_back(
            strprintf("%" PRId64 " have more than %d alleles", alleles, filter.max_alleles));
    if (call_rate > 0) {
        std::string cause = strprintf("%" PRId64 " have a call rate below --min-callrate %g",
                                      call_rate, filter.min_call_rate);
        if (filter.min_call_rate > 1) cause += ", though a call rate is at most 1";
        if (uncalled > 0)
            cause += strprintf(" (%" PRId64 " of them without any called GT)", uncalled);
        causes.push_back(cause);
    }
    if (minor_allele_count > 0)
        causes.push_back(strprintf("%" PRId64 " have a minor allele count below --min-mac %d",
                                   minor_allele_count, filter.min_mac));
    if (other_genotype_stats > 0)
        causes.push_back(strprintf("%" PRId64 " have allele counts or frequencies outside "
                                   "the filter's limits",
                                   other_genotype_stats));
    std::string listed;
    for (size_t i = 0; i < causes.size(); ++i) listed += (i == 0 ? "" : "; ") + causes[i];
    // The text starts with a space and stands in parentheses, so that it can be appended to
    // another message.
    return strprintf(
        " (the site filter dropped all %" PRId64
        " of its records, counting the alleles of the "
        "%zu individual%s in GT: %s. Give lower values, or --min-mac 0 --min-callrate 0 to read "
        "every record of %s)",
        n_read, n_samples, plural_s(static_cast<int64_t>(n_samples)), listed.c_str(), file.c_str());
}

}  // namespace tessary
