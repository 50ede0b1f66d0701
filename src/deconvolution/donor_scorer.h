// sorvane's model: how well each known individual, and each mixture of two, explains a droplet.
#pragma once

#include <cstdint>
#include <vector>

#include "deconvolution/calling.h"
#include "deconvolution/hypothesis_likelihoods.h"
#include "droplet/sc_drop_seq.h"

namespace tessary {

class DonorScorer {
public:
    /// `alphas` are the shares that a second cell may have. The first, 0, stands for the singlets.
    DonorScorer(int32_t n_individuals, const std::vector<double>& alphas, double doublet_prior);

    /// Only the SNPs that have genotype probabilities count.
    DropletCall call(const sc_dropseq_lib_t& library, int32_t cell);

private:
    /// One share of the grid.
    struct Mixture {
        double alpha;
        ByGenotypePair alt_fractions;
        ByGenotypePair gls;  // at the current SNP
    };

    void fill_gls(umi_map umis);
    void scale_gls_to_highest();
    void add_snp(const double* gps);
    DropletCall rank_hypotheses() const;

    int32_t n_;
    std::vector<Mixture> mixtures_;
    SingletLikelihoods singlets_;
    std::vector<DoubletLikelihoods> doublets_;  // of the mixtures after the first

    // Log priors of one hypothesis. An even mixture stands for both orders of its pair.
    double singlet_prior_;
    double doublet_prior_ = kImpossible;
    double even_doublet_prior_ = kImpossible;
};

}  // namespace tessary
