// The genotype probabilities of known individuals, from their VCF, with room left for its errors.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

class BCFFilteredReader;
class sc_dropseq_lib_t;

/// With the probability e = offset + (1 - offset) x coeff x (1 - r2), at most 0.999, the VCF is
/// wrong about an individual, whose genotype is then drawn from those of the whole pool.
struct GenotypeModel {
    std::string field = "GP";  // FORMAT field: GT, PL, or one that holds probabilities
    double offset = 0.1;
    double coeff = 0;
    std::string r2info = "R2";  // INFO key of the imputation quality r2; needed when coeff > 0
};

/// Works on the reader's newest record. One that lacks what the model needs is fatal.
class GenotypeSource {
public:
    /// `caller` is the signature that the error messages give.
    GenotypeSource(BCFFilteredReader& reader, GenotypeModel model, std::string caller);

    /// Finds out early, at the first record, that the VCF lacks the FORMAT field.
    void check_field() { parse(0); }

    /// P(0/0), P(0/1) and P(1/1) of each selected individual in turn, valid until the next call;
    /// empty unless the record has exactly two alleles. `chrom` is for the messages, and `err` is
    /// that of `parse_posteriors`.
    std::span<const double> probabilities(const char* chrom, double err = 0);

    /// Takes note of the SNP that the last probabilities are for, and of the individuals that had a
    /// genotype there rather than a guess from the pool. Whether droplets cover the SNP is looked
    /// up at the end, for reads may yet reach it.
    void note_genotypes_of(int32_t snp);

    /// The same for a SNP that droplets are known to cover, of which less needs to be kept.
    void note_genotypes_of_covered(int32_t snp);

    /// Fatal when no SNP that a droplet covers had genotypes, for a run without them can call no
    /// droplet; a run in which no droplet covers a SNP is left to warn of that. Fatal too when an
    /// individual had a genotype at no covered SNP while others had some: droplets of people
    /// outside the pool would be called its singlets.
    void require_genotypes(const sc_dropseq_lib_t& library) const;

private:
    void parse(double err);
    double error_rate(const char* chrom);
    void require_every_individual_typed(const sc_dropseq_lib_t& library) const;
    /// A cure that names another field where that holds genotypes of these individuals at the
    /// covered sites: "Its GT holds genotypes there, so give --field GT". Empty where none does.
    std::string other_field_cure(const sc_dropseq_lib_t& library,
                                 const std::vector<std::string>& untyped) const;
    /// Those of the individuals that have a genotype in `field` at a site that the droplets cover.
    std::vector<std::string> typed_in_field(const char* field, const sc_dropseq_lib_t& library,
                                            const std::vector<std::string>& individuals) const;

    BCFFilteredReader& reader_;
    GenotypeModel model_;
    std::string caller_;
    std::vector<double> gps_;
    bool has_genotypes_ = false;          // of the last probabilities
    std::vector<bool> with_genotypes_;    // by SNP id, as noted
    std::vector<bool> typed_at_;          // by SNP id, then by individual: had a genotype there
    std::vector<bool> typed_at_covered_;  // by individual: had one at a SNP known to be covered
    HtsBuffer<float> r2_;
};

}  // namespace tessary
