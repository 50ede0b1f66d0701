// The settings of the variant reader's filters, and the tests that need nothing else.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "filter/filter.h"
#include "framework/hts_handles.h"

namespace tessary {

/// The site filter. It is off, QUAL and allele tests included, until a FILTER name, an expression
/// or a threshold on the genotype statistics is set.
struct bcf_vfilter_arg {
    static constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
    static constexpr int32_t kInclude = 1, kExclude = 2;

    std::vector<std::string> required_filters;  // a record must carry one of these FILTER names
    std::string include_expr;                   // a filter expression that a record must pass,
    std::string exclude_expr;                   // or one that it must fail
    double min_qual = 0;
    int32_t max_alleles = 2;  // REF included
    int32_t min_alleles = 0;
    bool snp_only = false;

    // Genotype statistics over the selected samples: the count and the frequency of the
    // non-reference alleles (ac, af) and of the minor allele (mac, maf).
    int32_t min_ac = 0;
    int32_t min_mac = 0;
    int32_t max_ac = kNoLimit;
    int32_t max_mac = kNoLimit;
    double min_af = 0;
    double min_maf = 0;
    double max_af = 1;
    double max_maf = 1;
    double min_call_rate = 0;  // called alleles / (2 x samples)

    // Derived from the settings.
    std::vector<int32_t> required_filter_ids;
    CompiledFilter compiled_filter;
    int32_t filter_logic = 0;  // kInclude or kExclude, with an expression
    bool needs_genotype_stats = false;

    /// Called once, when the settings are complete and the input is open.
    void init(const bcf_hdr_t* header);

    /// Called again whenever the header's ids may have changed. The header must stay valid for as
    /// long as records are tested.
    void bind_to_header(const bcf_hdr_t* header);

    bool is_on() const {
        return !required_filter_ids.empty() || compiled_filter || needs_genotype_stats;
    }

    /// The tests on FILTER, the expression, QUAL and the alleles.
    bool passes_site_tests(bcf1_t* record) const;

    /// The tests on the genotype statistics, given the called alleles and how many are not REF.
    enum class GenotypeVerdict { kPassed, kCallRate, kMinorAlleleCount, kOther };
    GenotypeVerdict genotype_stats_verdict(int32_t ac, int32_t an, size_t n_samples) const;
    bool fails_call_rate(int32_t an, size_t n_samples) const {
        return n_samples > 0 && min_call_rate > an / (2.0 * static_cast<double>(n_samples));
    }
    bool fails_min_mac(int32_t ac, int32_t an) const { return std::min(ac, an - ac) < min_mac; }

private:
    const bcf_hdr_t* compiled_for_ = nullptr;
};

/// How many records the site filter rejected, by the test that rejected them.
struct SiteFilterTally {
    int64_t alleles = 0;    // more alleles than `max_alleles`
    int64_t call_rate = 0;  // below `min_call_rate`
    int64_t uncalled = 0;   // of those, records without any called allele
    int64_t minor_allele_count = 0;
    int64_t other_genotype_stats = 0;

    /// Counts a record that `filter` gave `verdict` by each genotype test that it fails.
    void add(const bcf_vfilter_arg& filter, bcf_vfilter_arg::GenotypeVerdict verdict, int32_t ac,
             int32_t an, size_t n_samples);

    /// For a VCF none of whose `n_read` records passed: " (...)", naming the tests that rejected
    /// them with their counts and the cure; empty when no record failed the genotype statistics.
    /// Only sorvane sets these thresholds, through its --min-mac and --min-callrate.
    std::string why_none_passed(const bcf_vfilter_arg& filter, const std::string& file,
                                int64_t n_read, size_t n_samples) const;
};

/// The genotype filter: a call whose DP or GQ is lower counts as missing. 0 switches a test off.
struct bcf_gfilter_arg {
    int32_t min_dp = 0;
    int32_t min_gq = 0;
};

}  // namespace tessary
