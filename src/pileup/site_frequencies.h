// The ALT frequency that a pileup gives each of its sites, and what those sites show together:
// whether any of them can have a read's base counted as its ALT allele, and whether the selected
// individuals that the frequencies come from call an allele at any of them.
#pragma once

#include <cstdint>

#include "droplet/sc_drop_seq.h"
#include "pileup/walk_settings.h"

namespace tessary {

class SiteFrequencies {
public:
    explicit SiteFrequencies(BCFFilteredReader& variants) : variants_(variants) {}

    /// The ALT frequency of the variant reader's newest record: from INFO, or from the GT of the
    /// selected individuals when they are not all of the VCF's.
    double of_newest();

    /// A site that the pileup holds.
    void count(const sc_snp_t& site);

    /// Fatal when the frequencies come from selected individuals who call no allele at any site:
    /// every site would get the frequency 0.
    void refuse_selection_without_calls(const WalkOptions& options) const;

    /// Warns when no site of the pileup has a first ALT base other than its REF base, as in a VCF
    /// of indels alone: no read's base can then count as the ALT allele.
    void warn_if_no_alt_base(const WalkOptions& options) const;

private:
    BCFFilteredReader& variants_;
    int64_t records_ = 0;
    int64_t records_with_calls_ = 0;  // of those whose frequency came from GT
    bool from_genotypes_ = false;
    int64_t sites_ = 0;
    int64_t sites_with_alt_base_ = 0;
};

}  // namespace tessary
