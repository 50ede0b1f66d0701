/*
 * Checks the genotype likelihoods of droplets and clusters against values worked out by hand, then
 * the distance, the log-sum and the sort order built on them. Bases become nine likelihoods, one
 * per pair of genotypes, scaled to sum 1 with the log of the scale returned; pileups merge into
 * clusters, and a droplet is compared with a cluster over the SNPs they share. Several inputs are
 * large enough to underflow if plain products were used.
 */
#include <cmath>

#include "droplet/sc_drop_seq.h"
#include "support/support.h"

namespace tessary {
namespace {

using testing::DoubleNear;
using testing::Pointwise;
using Umis = std::vector<umi_word>;

// Quality 10 is an error probability of 0.1.
const umi_word kRef(kRefAllele, 10), kAlt(kAltAllele, 10), kOther(kOtherAllele, 10);

/// Matches the values once they are scaled to sum 1.
auto ProportionalTo(std::vector<double> values) {
    double sum = 0;
    for (const double value : values) sum += value;
    for (double& value : values) value /= sum;
    return Pointwise(DoubleNear(1e-12), values);
}

TEST(Likelihoods, TheFirstGenotypeGivesTheShareX) {
    // 0.9 x the fraction of ALT, which is 0.1 g1 + 0.4 g2, and 0.025 for an error.
    const auto of_alt = ProportionalTo({.025, .115, .205, .385, .475, .565, .745, .835, .925});
    snp_droplet_pileup pileup;
    // The second call reuses the pileup: the read counts add up, while the likelihoods are again
    // those of one call and not their square. The nine values sum to 4.275 = 9 x 0.475, and
    // `kOther` adds a read but no factor.
    for (const int calls : {1, 2}) {
        EXPECT_NEAR(calculate_snp_droplet_pileup(Umis{kOther, kAlt}, &pileup, 0.2),
                    std::log(9 * 0.475), 1e-12);
        EXPECT_THAT(pileup.gls, of_alt);
        EXPECT_EQ(std::tuple(pileup.nreads, pileup.nref, pileup.nalt),
                  std::tuple(2 * calls, 0, calls));
    }

    ByGenotypePair gls;
    // Allele 3 is expected to weigh the genotypes as ALT does, and the return value here is 0
    // rather than the log of the scale.
    EXPECT_EQ(calculate_snp_droplet_doublet_GL(Umis{kOther, {3, 10}}, gls, 0.2), 0);
    EXPECT_THAT(gls, of_alt);

    // With no informative base all nine likelihoods are 1, hence log(9).
    EXPECT_NEAR(calculate_snp_droplet_pileup(Umis{kOther}, &pileup, 0.5), std::log(9), 1e-12);
    EXPECT_THAT(fatal_message([] { calculate_snp_droplet_pileup({}, nullptr, 0.5); }),
                HasSubstr("NULL snp_droplet_pileup"));
}

TEST(Likelihoods, OfASingleCell) {
    // For a single cell an error yields a given other base with 0.1 / 3, so a heterozygote shows
    // REF or ALT with 0.45 + 0.1 / 6 = 0.5 - `wrong`. The `kOther` base is left out of the
    // products.
    const double wrong = 0.1 / 3, het = std::pow(0.5 - wrong, 3);
    const double hom_ref = 0.9 * 0.9 * wrong, hom_alt = wrong * wrong * 0.9;
    ByGenotype gls;
    EXPECT_NEAR(calculate_snp_droplet_GL(Umis{kRef, kAlt, kOther, kRef}, gls),
                std::log(hom_ref + het + hom_alt), 1e-12);
    EXPECT_THAT(gls, ProportionalTo({hom_ref, het, hom_alt}));
}

TEST(Likelihoods, NoGenotypeIsRuledOutByDeepCoverageOrByMerging) {
    const auto floored = ProportionalTo({1, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6});
    snp_droplet_pileup deep, shallow, cluster;
    // The runners-up would underflow to 0, so they are held at 1e-6 of the best. The eight floors
    // add log(1 + 8e-6), about 8e-6, to the result.
    EXPECT_NEAR(calculate_snp_droplet_pileup(Umis(20000, kRef), &deep, 0.5),
                20000 * std::log(0.925) + 8e-6, 1e-7);
    EXPECT_THAT(deep.gls, floored);

    calculate_snp_droplet_pileup(Umis{kRef, kAlt}, &shallow, 0.5);
    cluster.merge(deep);
    cluster.merge(deep);
    EXPECT_THAT(cluster.gls, Pointwise(DoubleNear(1e-10), deep.gls));
    // Each `deep.llk` contains the 8e-6 of its floors, but the merged likelihoods are floored
    // afresh and contain it once, so one share is taken off.
    EXPECT_NEAR(cluster.llk, 2 * deep.llk - 8e-6, 1e-7);
    cluster.merge(shallow);
    EXPECT_EQ(std::tuple(cluster.nreads, cluster.nref, cluster.nalt), std::tuple(40002, 40001, 1));
}

TEST(Likelihoods, DistanceSumsOverSharedSnpsWithoutUnderflow) {
    constexpr int kShared = 2000;
    // Only entries 0, 4 and 8, where both genotypes are equal, may be used; the 9s would spoil the
    // sums if any other entry were read.
    const snp_droplet_pileup own{.nreads = 2, .gls = {.5, 9, 9, 9, .25, 9, 9, 9, .125}};
    const snp_droplet_pileup other{.nreads = 3, .gls = {.1, 9, 9, 9, .2, 9, 9, 9, .4}};
    sc_dropseq_lib_t library;
    std::vector<SnpPileup> droplet;
    ClusterPileups cluster;
    for (int snp = 0; snp < kShared + 2; ++snp) {
        library.add_snp(0, snp, 'A', 'C', 0.2);  // genotype frequencies 0.64, 0.32 and 0.04
        // SNP 0 is left to the cluster alone and SNP 1 to the droplet alone, so neither may count,
        // not even in the read totals.
        if (snp != 0) droplet.push_back({snp, &own});
        if (snp != 1) cluster[snp] = other;
    }

    const dropD d = library.calculate_droplet_clust_distance(droplet, cluster);
    EXPECT_EQ(std::tuple(d.shared_snps, d.nreads1, d.nreads2),
              std::tuple(kShared, 2 * kShared, 3 * kShared));
    // Same: 0.64 x 0.5 x 0.1 + 0.32 x 0.25 x 0.2 + 0.04 x 0.125 x 0.4 = 0.05. Different: each side
    // is summed on its own, 0.405 and 0.144. The power 0.05^2000 is far below the smallest double.
    EXPECT_NEAR(d.llk_same, kShared * std::log(0.05), 1e-9);
    EXPECT_NEAR(d.llk_diff, kShared * std::log(0.405 * 0.144), 1e-9);
    EXPECT_EQ(library.calculate_droplet_clust_distance(droplet, {}).lead_of_same(), 0);
}

TEST(Likelihoods, LogAdd) {
    EXPECT_DOUBLE_EQ(logAdd(std::log(2), std::log(3)), std::log(5));
    EXPECT_NEAR(logAdd(0, -30), std::exp(-30), 1e-15);
    // A term too small to matter, or a zero probability, must return the other one exactly and not
    // NaN.
    EXPECT_EQ(logAdd(-1e300, -7), -7);
    EXPECT_EQ(logAdd(-7, -INFINITY), -7);
}

TEST(Likelihoods, DropletsSortByFallingScoreThenFallingId) {
    sc_dropseq_lib_t library;
    library.cell_scores = {NAN, 1, INFINITY, 1, -3, NAN, INFINITY};
    std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5, 6};
    // NaN compares false with everything, so a bare `>` would not be a valid order for the sort;
    // the comparator has to put NaN last. Equal scores, NaN included, fall back to the higher id.
    std::ranges::sort(ids, sc_drop_comp_t{&library});
    EXPECT_THAT(ids, ElementsAre(6, 2, 3, 1, 4, 5, 0));
}

}  // namespace
}  // namespace tessary
