/*
 * Weighs two explanations of each droplet's reads: one genotype per SNP, or two drawn
 * independently, both with Hardy-Weinberg priors from the SNP's allele frequency. The logs are
 * summed over the droplet's SNPs, so a droplet that covers none keeps 0 for both sums and scores
 * 0. The scores are then the differences of these sums.
 */
#include "deconvolution/singlet_scores.h"

#include <algorithm>
#include <cmath>

#include "framework/Error.h"

namespace tessary {
namespace {

constexpr int32_t kDropletsPerNotice = 1000;

double doublet_likelihood(const ByGenotypePair& gls, const ByGenotype& priors) {
    double sum = 0;
    // k holds both genotypes, the first running fastest: k = 5 is the pair 2 and 1, so gls[5] is
    // weighed by priors[2] * priors[1].
    for (int k = 0; k < kGenotypePairs; ++k)
        sum += gls[k] * priors[k % kGenotypes] * priors[k / kGenotypes];
    return sum;
}

/// With one UMI per SNP the two sums differ by rounding only, and that difference orders such
/// droplets for the clustering. Rearranging the terms here therefore changes the clusters.
PopulationFit fit_of(const DropletPileups& droplets, int32_t cell) {
    PopulationFit fit;
    for (const auto& [snp, pileup] : droplets.of_droplet(cell)) {
        const ByGenotype priors = hardy_weinberg(droplets.library().snps[snp].af);
        fit.singlet += std::log(expectation(priors.data(), pileup->singlet_gls()));
        fit.doublet += std::log(doublet_likelihood(pileup->gls, priors));
    }
    return fit;
}

}  // namespace

std::vector<PopulationFit> fit_to_population(const DropletPileups& droplets, Edition edition) {
    const char* work = edition == Edition::kOld ? "doublet likelihoods" : "singlet scores";
    std::vector<PopulationFit> fits(droplets.size());
    for (int32_t cell = 0; cell < droplets.size(); ++cell) {
        if (cell % kDropletsPerNotice == 0)
            notice("Processing %s for %d droplets..", work, cell + 1);
        fits[cell] = fit_of(droplets, cell);
    }
    return fits;
}

std::vector<double> singlet_scores(const std::vector<PopulationFit>& fits) {
    std::vector<double> scores(fits.size());
    std::ranges::transform(fits, scores.begin(),
                           [](const PopulationFit& fit) { return fit.singlet - fit.doublet; });
    return scores;
}

}  // namespace tessary
