// The loaders of operands that come from the samples' genotypes (FORMAT/GT).
#pragma once

#include <algorithm>

#include "filter/stored_values.h"
#include "filter/token.h"

namespace tessary {

/// Each sample's genotype as a VCF file writes it: 0/1, 1|1, ./.
void filters_set_genotype_string(filter_t& filter, bcf1_t& rec, token_t& token);

// Each sample's class of genotype.
void filters_set_genotype2(filter_t& filter, bcf1_t& rec, token_t& token);  // r a rr aa ra aA .
void filters_set_genotype3(filter_t& filter, bcf1_t& rec, token_t& token);  // hap hom het .
void filters_set_genotype4(filter_t& filter, bcf1_t& rec, token_t& token);  // ref alt mis

// Allele counts and frequencies, from INFO/AC and INFO/AN when the record has both, else from GT.
void filters_set_an(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_ac(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_af(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_mac(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_maf(filter_t& filter, bcf1_t& rec, token_t& token);

/// The number (N_MISSING) or the fraction (F_MISSING) of samples with a missing allele.
void filters_set_nmissing(filter_t& filter, bcf1_t& rec, token_t& token);

/// One sample's alleles.
class StoredGenotype {
public:
    static constexpr int kNoAllele = -1;

    StoredGenotype(const bcf_fmt_t& field, size_t sample)
        : codes_(StoredValues::of_sample(field, sample)) {
        while (ploidy_ < codes_.size && codes_.integer(ploidy_) != bcf_int32_vector_end) ++ploidy_;
    }

    size_t ploidy() const { return ploidy_; }
    bool is_phased(size_t i) const { return bcf_gt_is_phased(codes_.integer(i)); }

    /// 0 for REF; kNoAllele when it is missing or `i` is beyond the ploidy.
    int allele(size_t i) const {
        return i < ploidy_ ? std::max(bcf_gt_allele(codes_.integer(i)), kNoAllele) : kNoAllele;
    }

private:
    StoredValues codes_;
    size_t ploidy_ = 0;
};

/// The GT field for the samples of `token`; null when the record has none.
const bcf_fmt_t* genotypes_for(const filter_t& filter, bcf1_t& rec, const token_t& token);

/// Ends in a fatal error when a sample's genotype names an allele that the record does not have.
void check_allele_index(const filter_t& filter, const bcf1_t& rec, size_t sample, int allele);

}  // namespace tessary
