/*
 * Weighs a droplet against every known individual and every pair of them. At each SNP with
 * genotype probabilities, `fill_gls` turns the UMIs into likelihoods per share and genotype pair,
 * and `add_snp` multiplies these into running products, which `rank_hypotheses` joins with the
 * priors. The products and `gls` are members that each call overwrites, so calls on one scorer
 * must not overlap.
 */
#include "deconvolution/donor_scorer.h"

#include <algorithm>
#include <cmath>

#include "framework/PhredHelper.h"

namespace tessary {
namespace {

/// Added to every likelihood, relative to the highest, so that no single SNP rules anybody out.
constexpr double kLikelihoodOffset = 1e-10;

}  // namespace

DonorScorer::DonorScorer(int32_t n_individuals, const std::vector<double>& alphas,
                         double doublet_prior)
    : n_(n_individuals), singlets_(n_), singlet_prior_(std::log((1 - doublet_prior) / n_)) {
    for (const double alpha : alphas) mixtures_.push_back({alpha, alt_fractions(alpha), {}});
    // `alphas` needs at least its leading 0, since `subspan(1)` of an empty span is undefined.
    // `doublets_[a]` belongs to `mixtures_[a + 1]`, an offset that the methods below rely on.
    for (const double alpha : std::span(alphas).subspan(1)) doublets_.emplace_back(n_, alpha);
    if (n_ > 1 && !doublets_.empty()) {
        // A prior of 0.6 with 3 individuals and 2 shares above 0 gives 0.6 / 3 / 2 / 2 = 0.05 per
        // ordered pair and share. At the even share the 3 unordered pairs get 0.1 each, which
        // keeps the sum at 0.6.
        const double each = doublet_prior / n_ / (n_ - 1) / static_cast<double>(doublets_.size());
        doublet_prior_ = std::log(each);
        even_doublet_prior_ = std::log(2 * each);
    }
}

DropletCall DonorScorer::call(const sc_dropseq_lib_t& library, int32_t cell) {
    singlets_.reset();
    for (DoubletLikelihoods& doublets : doublets_) doublets.reset();
    for (const Coverage& pair : library.cell_umis(cell)) {
        const double* gps = library.snps[pair.snp].gps;
        if (!gps) continue;
        fill_gls(library.umis(pair));
        add_snp(gps);
    }
    return rank_hypotheses();
}

void DonorScorer::fill_gls(umi_map umis) {
    for (Mixture& mixture : mixtures_) mixture.gls.fill(1);
    for (const umi_word umi : umis) {
        if (umi.allele() == kOtherAllele) continue;
        const double right = phredConv.phred2Mat[umi.quality()];
        const double wrong = phredConv.phred2Err[umi.quality()] / 3;
        const double if_ref = umi.allele() == kRefAllele ? right : wrong;
        const double if_alt = umi.allele() == kAltAllele ? right : wrong;
        for (auto& [alpha, alt, gls] : mixtures_)
            for (int k = 0; k < kGenotypePairs; ++k)
                gls[k] *= (1 - alt[k]) * if_ref + alt[k] * if_alt;
        // Scaling after each UMI keeps a long product from underflowing. One divisor serves all
        // the mixtures, as separate ones would erase the differences between shares.
        scale_gls_to_highest();
    }
    for (Mixture& mixture : mixtures_)
        for (double& gl : mixture.gls) gl += kLikelihoodOffset;
    scale_gls_to_highest();
}

void DonorScorer::scale_gls_to_highest() {
    double highest = 0;
    for (const Mixture& mixture : mixtures_)
        highest = std::max(highest, std::ranges::max(mixture.gls));
    for (Mixture& mixture : mixtures_)
        for (double& gl : mixture.gls) gl /= highest;
}

void DonorScorer::add_snp(const double* gps) {
    // A singlet is a pair with the first individual at the share 0. That leaves of the partner
    // only the sum of its probabilities, which the VCF's single precision keeps from being 1.
    const double partner = gps[0] + gps[1] + gps[2];
    const ByGenotypePair& gls = mixtures_[0].gls;
    // Entry 3 * g0 + g1 belongs to genotype g0 of the first individual and g1 of the second, so 0,
    // 3 and 6 run through the first one's genotypes.
    singlets_.add_snp(gps, {partner * gls[0], partner * gls[3], partner * gls[6]});
    for (size_t a = 0; a < doublets_.size(); ++a) doublets_[a].add_snp(gps, mixtures_[a + 1].gls);
}

DropletCall DonorScorer::rank_hypotheses() const {
    DropletCall call;
    for (int32_t i = 0; i < n_; ++i) {
        call.add_singlet({i, i, mixtures_[0].alpha, singlets_.llk(i), singlet_prior_});
        for (int32_t j = 0; j < n_; ++j) {
            if (j == i) continue;
            for (size_t a = 0; a < doublets_.size(); ++a) {
                const bool is_even = doublets_[a].is_even();
                const Guess guess{i, j, mixtures_[a + 1].alpha, doublets_[a].llk(i, j),
                                  is_even ? even_doublet_prior_ : doublet_prior_};
                // At the even share (0, 1) and (1, 0) read the same product, so the first goes in
                // as the mirror image of the second. At other shares they are separate hypotheses.
                if (is_even && i < j)
                    call.add_mirrored_doublet(guess);
                else
                    call.add_doublet(guess);
            }
        }
    }
    return call;
}

}  // namespace tessary
