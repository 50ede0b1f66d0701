/*
 * Passes on the ALT frequency of each newest record while tallying where it came from, and tallies
 * apart from that the sites that the pileup holds. The two closing checks read these tallies, so
 * they mean something only after the records and sites have been gone through.
 */
#include "pileup/site_frequencies.h"

#include <cinttypes>
#include <string>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

/// Individuals shown by name before "and 12 more".
constexpr int64_t kIndividualsShown = 5;

/// "--sm", "--sm-list list.txt", or "--sm and --sm-list list.txt".
std::string selecting_options(const WalkOptions& options) {
    const std::string list = "--sm-list " + options.sm_list;
    // An empty list name means that the option was not given, and the individuals then come from
    // --sm.
    if (options.sm_list.empty()) return "--sm";
    return options.sm.empty() ? list : "--sm and " + list;
}

/// "in --sm, or leave out --sm", for the options that the user gave.
std::string selection_cure(const WalkOptions& options) {
    if (options.sm_list.empty()) return "in --sm, or leave out --sm";
    if (options.sm.empty()) return "in --sm-list, or leave out --sm-list";
    return "in --sm and --sm-list, or leave out both";
}

}  // namespace

double SiteFrequencies::of_newest() {
    const double af = variants_.calculate_af(true);
    ++records_;
    // Asked only after calculate_af(), so that it tells of this record.
    from_genotypes_ = variants_.af_from_genotypes();
    // Adds 1 only if the frequency came from genotypes and at least one allele was called.
    records_with_calls_ += from_genotypes_ && variants_.allele_number > 0;
    return af;
}

void SiteFrequencies::count(const sc_snp_t& site) {
    ++sites_;
    sites_with_alt_base_ += site.alt != site.ref;
}

void SiteFrequencies::refuse_selection_without_calls(const WalkOptions& options) const {
    // A single record with a called allele is enough to accept the selection, and frequencies
    // taken from INFO need no calls.
    if (!from_genotypes_ || records_ == 0 || records_with_calls_ > 0) return;
    const std::vector<std::string>& names = variants_.sample_names;
    const auto n_names = std::ssize(names);
    const std::string options_text = selecting_options(options);
    error("%s, whom %s select%s from %s, call%s no allele at any of the %" PRId64
          " site%s read (GT is missing at each), so the frequency of every site would be 0 "
          "rather than the AF of the VCF. Name individuals with genotypes %s so that the VCF's "
          "AF is used",
          first_names_and_more(n_names, kIndividualsShown, [&](int64_t i) { return names[i]; })
              .c_str(),
          options_text.c_str(), options.sm_list.empty() || options.sm.empty() ? "s" : "",
          options.vcf.c_str(), n_names == 1 ? "s" : "", records_, plural_s(records_),
          selection_cure(options).c_str());
}

void SiteFrequencies::warn_if_no_alt_base(const WalkOptions& options) const {
    // One usable site is enough to keep quiet, and so is a pileup without sites.
    if (sites_ == 0 || sites_with_alt_base_ > 0) return;
    warning("None of the %" PRId64
            " site%s of %s has a first ALT base other than its REF base, so no base of a read "
            "can count as the ALT allele: REF and ALT begin with the same base, as in an indel. "
            "Give the sites of SNPs",
            sites_, plural_s(sites_), options.vcf.c_str());
}

}  // namespace tessary
