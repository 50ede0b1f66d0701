// How likely the UMIs of a droplet, or of a cluster of droplets, are under each genotype at a SNP.
// A genotype is its number of ALT alleles, 0 to 2. Logarithms are natural ones.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "droplet/log_product.h"
#include "droplet/observation_store.h"

namespace tessary {

constexpr int kGenotypes = 3;
constexpr int kGenotypePairs = kGenotypes * kGenotypes;

using ByGenotype = std::array<double, kGenotypes>;

/// By the genotypes of two cells, at g1 + 3 x g2.
using ByGenotypePair = std::array<double, kGenotypePairs>;

/// The sum of `probabilities[g]` x `likelihoods[g]`.
inline double expectation(const double* probabilities, const ByGenotype& likelihoods) {
    return probabilities[0] * likelihoods[0] + probabilities[1] * likelihoods[1] +
           probabilities[2] * likelihoods[2];
}

/// The frequencies of the genotypes in a population in which ALT has the frequency `af`.
inline ByGenotype hardy_weinberg(double af) {
    return {(1 - af) * (1 - af), 2 * af * (1 - af), af * af};
}

/// The share of ALT among the molecules of two cells, of which the first gives the share `x`.
ByGenotypePair alt_fractions(double x);

/// ln(exp(a) + exp(b))
double logAdd(double a, double b);

/// What a droplet or a cluster shows at one SNP.
struct snp_droplet_pileup {
    int32_t nreads = 0;  // UMIs with any allele
    int32_t nref = 0;
    int32_t nalt = 0;
    ByGenotypePair gls = {1, 1, 1, 1, 1, 1, 1, 1, 1};  // likelihoods, scaled to sum 1
    double llk = 0;                                    // the logarithm of that scale

    /// The likelihoods if all UMIs come from one individual.
    ByGenotype singlet_gls() const { return {gls[0], gls[4], gls[8]}; }

    /// Takes in the UMIs of a droplet that joins this cluster.
    void merge(const snp_droplet_pileup& droplet);
};

/// Sets the pileup's likelihoods for two cells of which the first gives the share `x`, adds the
/// UMIs to its counts, and returns its `llk`. A null pileup is fatal.
double calculate_snp_droplet_pileup(umi_map umis, snp_droplet_pileup* pileup, double x);

/// The likelihoods for a single cell, scaled to sum 1; returns the logarithm of the scale.
double calculate_snp_droplet_GL(umi_map umis, ByGenotype& gls);

/// The likelihoods of `calculate_snp_droplet_pileup`, except that a third base counts as ALT.
/// Returns 0.
double calculate_snp_droplet_doublet_GL(umi_map umis, ByGenotypePair& gls, double x);

/// An entry in a droplet's list of pileups.
struct SnpPileup {
    int32_t snp;
    const snp_droplet_pileup* pileup;
};

/// A cluster's pileups by SNP id.
using ClusterPileups = std::unordered_map<int32_t, snp_droplet_pileup>;

/// Two droplets, or a droplet and a cluster, compared at the SNPs that both cover.
struct dropD {
    int32_t shared_snps = 0;
    int32_t nreads1 = 0;  // each side's UMIs at those SNPs
    int32_t nreads2 = 0;
    double llk_diff = 0;  // if they are of two individuals
    double llk_same = 0;  // if they are of one

    double lead_of_same() const { return llk_same - llk_diff; }
};

/// Builds up a `dropD`, SNP by SNP.
class DistanceSum {
public:
    /// What the comparison needs of one side's pileup.
    struct Side {
        Side(const snp_droplet_pileup& pileup, const ByGenotype& priors)
            : gls(pileup.singlet_gls()),
              marginal(expectation(priors.data(), gls)),
              nreads(pileup.nreads) {}

        ByGenotype gls;
        double marginal;  // the likelihood for an individual drawn from the population
        int32_t nreads;
    };

    void add_snp(const Side& a, const Side& b, const ByGenotype& priors) {
        ++counts_.shared_snps;
        counts_.nreads1 += a.nreads;
        counts_.nreads2 += b.nreads;
        diff_.multiply(a.marginal * b.marginal);
        same_.multiply(expectation(
            priors.data(), {a.gls[0] * b.gls[0], a.gls[1] * b.gls[1], a.gls[2] * b.gls[2]}));
    }

    dropD total() const {
        if (counts_.shared_snps == 0) return {};
        return {counts_.shared_snps, counts_.nreads1, counts_.nreads2, diff_.log(), same_.log()};
    }

private:
    dropD counts_;
    LogProduct diff_;
    LogProduct same_;
};

}  // namespace tessary
