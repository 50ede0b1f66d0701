/*
 * Computes how well a droplet's UMIs at one SNP fit each genotype, or each pair of genotypes mixed
 * in the share x. The likelihoods are kept scaled to sum 1, while the logarithms of the scales are
 * added up apart in `llk`. Merged pileups and cluster distances build on these scaled values, and
 * the comparator at the end ranks droplets by score.
 */
#include "droplet/likelihoods.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "droplet/sc_drop_seq.h"
#include "framework/Error.h"
#include "framework/PhredHelper.h"

namespace tessary {
namespace {

/// No genotype is ruled out, however many UMIs speak against it.
constexpr double kLeastLikelihood = 1e-6;

/// Scales the likelihoods to sum 1 and returns the logarithm of their former sum.
template <size_t N>
double normalize(std::array<double, N>& gls) {
    const double sum = std::accumulate(gls.begin(), gls.end(), 0.0);
    for (double& gl : gls) gl /= sum;
    return std::log(sum);
}

template <size_t N>
double floor_and_normalize(std::array<double, N>& gls) {
    // The floor is meant for values already scaled to sum 1. {1, 0, 0} becomes {1, 1e-6, 1e-6} and
    // is then divided by 1.000002.
    for (double& gl : gls) gl = std::max(gl, kLeastLikelihood);
    return normalize(gls);
}

/// Fills `gls` from the UMIs with an allele up to `last_allele`, all but REF counting as ALT, and
/// returns the logarithm of their scale.
double fill_pair_gls(umi_map umis, int last_allele, double x, ByGenotypePair& gls) {
    const ByGenotypePair alt = alt_fractions(x);
    gls.fill(1);
    double llk = 0;
    for (const umi_word umi : umis) {
        if (umi.allele() > last_allele) continue;
        const double right = phredConv.phred2Mat[umi.quality()];
        const double by_chance = 0.25 * phredConv.phred2Err[umi.quality()];
        for (int k = 0; k < kGenotypePairs; ++k)
            gls[k] *= right * (umi.allele() == kRefAllele ? 1 - alt[k] : alt[k]) + by_chance;
        // Rescaled after each UMI, or the product over many UMIs would underflow to 0. If no UMI
        // counts, the nine likelihoods end as 1/9 each and the result is log 9.
        llk += normalize(gls);
    }
    return llk + floor_and_normalize(gls);
}

}  // namespace

ByGenotypePair alt_fractions(double x) {
    ByGenotypePair fractions;
    // A genotype is its number of ALT alleles, and g1 belongs to the share x. With x = 0.5, g1 = 1
    // and g2 = 2 fill entry 7 with 0.25 + 0.5 = 0.75.
    for (int g2 = 0; g2 < kGenotypes; ++g2)
        for (int g1 = 0; g1 < kGenotypes; ++g1)
            fractions[g1 + kGenotypes * g2] = x * g1 / 2 + (1 - x) * g2 / 2;
    return fractions;
}

double logAdd(double a, double b) {
    // From here down, exp(d) + 1 rounds to 1.
    constexpr double kNegligible = -40;
    const double larger = a > b ? a : b;
    const double d = (a > b ? b : a) - larger;
    // Factoring out the larger term keeps the exponent at or below 0, so `exp` cannot overflow.
    return d < kNegligible ? larger : larger + std::log(std::exp(d) + 1);
}

void snp_droplet_pileup::merge(const snp_droplet_pileup& droplet) {
    nreads += droplet.nreads;
    nref += droplet.nref;
    nalt += droplet.nalt;
    llk += droplet.llk;
    for (int k = 0; k < kGenotypePairs; ++k) gls[k] *= droplet.gls[k];
    // Scaled before the floor applies: the raw products can all be tiny, and flooring them first
    // would wipe out their differences.
    llk += normalize(gls);
    llk += floor_and_normalize(gls);
}

double calculate_snp_droplet_pileup(umi_map umis, snp_droplet_pileup* pileup, double x) {
    if (!pileup) error("ERROR: NULL snp_droplet_pileup* as inp[ut");
    // The counts add to what the pileup holds, while `gls` and `llk` are replaced. `nreads`
    // includes UMIs of other alleles, which the likelihoods leave out.
    for (const umi_word umi : umis) {
        ++pileup->nreads;
        pileup->nref += umi.allele() == kRefAllele;
        pileup->nalt += umi.allele() == kAltAllele;
    }
    pileup->llk = fill_pair_gls(umis, kAltAllele, x, pileup->gls);
    return pileup->llk;
}

double calculate_snp_droplet_GL(umi_map umis, ByGenotype& gls) {
    gls.fill(1);
    double llk = 0;
    for (const umi_word umi : umis) {
        if (umi.allele() > kAltAllele) continue;
        const double right = phredConv.phred2Mat[umi.quality()];
        const double wrong = phredConv.phred2Err[umi.quality()] / 3;
        gls[0] *= umi.allele() == kRefAllele ? right : wrong;
        // Half of right plus half of wrong: for an error of 0.03, 0.5 * 0.97 + 0.5 * 0.01 = 0.49,
        // which is 0.5 - 0.01 for either allele.
        gls[1] *= 0.5 - wrong;
        gls[2] *= umi.allele() == kRefAllele ? wrong : right;
        llk += normalize(gls);
    }
    return llk + floor_and_normalize(gls);
}

double calculate_snp_droplet_doublet_GL(umi_map umis, ByGenotypePair& gls, double x) {
    fill_pair_gls(umis, kOtherAllele, x, gls);
    return 0;
}

dropD sc_dropseq_lib_t::calculate_droplet_clust_distance(std::span<const SnpPileup> droplet,
                                                         const ClusterPileups& cluster) const {
    DistanceSum sum;
    for (const SnpPileup& entry : droplet) {
        const auto shared = cluster.find(entry.snp);
        if (shared == cluster.end()) continue;
        const ByGenotype priors = hardy_weinberg(snps[entry.snp].af);
        sum.add_snp({*entry.pileup, priors}, {shared->second, priors}, priors);
    }
    return sum.total();
}

bool sc_drop_comp_t::operator()(int32_t i, int32_t j) const {
    const double a = lib->cell_scores[i], b = lib->cell_scores[j];
    // NaN compares false with everything and would break the strict order that sorting needs, so
    // such droplets go last. Ties go to the higher id: scores 2, NaN, 2 give the order 2, 0, 1.
    if (std::isnan(a) != std::isnan(b)) return std::isnan(b);
    return a == b || std::isnan(a) ? i > j : a > b;
}

}  // namespace tessary
