/*
 * Checks the arithmetic that links alleles, ploidy and the position of a genotype in VCF order. A
 * recursive listing of the genotypes and Pascal's triangle serve as independent references.
 * Results that do not fit 32 bits must be fatal and must not wrap around.
 */
#include "hts/genotype_index.h"

#include "support/support.h"

namespace tessary {
namespace {

/// All genotypes in the order of the VCF format: the last allele changes slowest.
std::vector<std::vector<int32_t>> genotypes(int32_t n_alleles, uint32_t ploidy) {
    // Ploidy 0 has one genotype, the empty one; it ends the recursion and gives the longer ones
    // something to extend.
    if (ploidy == 0) return {{}};
    std::vector<std::vector<int32_t>> all;
    for (int32_t last = 0; last < n_alleles; ++last)
        for (const auto& rest : genotypes(last + 1, ploidy - 1))
            all.emplace_back(rest).push_back(last);
    return all;
}

TEST(Choose, MatchesPascalsTriangleAsFarAsItFits) {
    // k reaches n + 1, which is 61 for the last row, so 62 entries are needed. That extra entry is
    // 0, as choose must be for k > n.
    std::vector<uint64_t> row(62);
    row[0] = 1;
    for (uint32_t n = 0; n <= 60; ++n) {
        for (uint32_t k = 0; k <= n + 1; ++k) {
            if (row[k] <= UINT32_MAX)
                EXPECT_EQ(choose(n, k), row[k]) << n << " " << k;
            else
                EXPECT_THAT(fatal_message([&] { choose(n, k); }), HasSubstr("does not fit"));
        }
        // Going down from the end keeps row[k - 1] at its value for the previous n until it has
        // been used.
        for (uint32_t k = n + 1; k > 0; --k) row[k] += row[k - 1];
    }
    EXPECT_EQ(choose(UINT32_MAX, UINT32_MAX - 1), UINT32_MAX);
    EXPECT_EQ(bcf_ap2g(1, UINT32_MAX), 1U);
    // The product 92681 * 92682 exceeds 32 bits before it is halved, though the index itself fits.
    EXPECT_EQ(bcf_g2i(1, 92681), 4294930222U);  // 1 + 92681 * 46341
    fatal_message([] { bcf_ap2g(UINT32_MAX, UINT32_MAX); });
    // With 92681 as the first allele too, the index would be 4295022902, above the limit of
    // 4294967295.
    fatal_message([] { bcf_g2i(92681, 92681); });
}

TEST(GenotypeIndex, FollowsTheEnumeration) {
    for (int32_t n_alleles = 1; n_alleles <= 5; ++n_alleles) {
        // The ploidies are 0 to 4 and then 14, where five alleles give 3060 genotypes.
        for (uint32_t ploidy = 0; ploidy <= 14; ploidy += ploidy < 4 ? 1 : 10) {
            const auto all = genotypes(n_alleles, ploidy);
            EXPECT_EQ(bcf_ap2g(n_alleles, ploidy), all.size());
            for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(bcf_g2i(all[i].data(), ploidy), i);
            if (ploidy != 2) continue;
            for (size_t i = 0; i < all.size(); ++i) {
                ASSERT_EQ(diploid_index(all[i][0], all[i][1]), i);
                ASSERT_EQ(bcf_g2i(all[i][0], all[i][1]), i);
            }
        }
    }
    EXPECT_EQ(bcf_ap2g(0, 0), 0U);
    EXPECT_EQ(bcf_g2i(1, 2), 4U);
    // The letters stand for alleles 0, 1 and 2, whose terms add up to 0 + 1 + 4.
    EXPECT_EQ(bcf_g2i("ABC"), 5U);
    EXPECT_EQ(bcf_g2i(""), 0U);
    EXPECT_THAT(fatal_message([] { bcf_g2i(-1, 0); }), HasSubstr("-1 is not an allele"));
}

// A ploidy of 0 means that none fits: three alleles give 3 genotypes, then 6, so 5 is passed over.
// One allele has a single genotype at each ploidy, so a search for 2 would never end by counting
// up.
TEST(GenotypeIndex, InfersThePloidy) {
    const struct {
        uint32_t n_alleles, n_genotypes, ploidy;
    } cases[] = {{2, 3, 2}, {2, 4, 3}, {3, 3, 1}, {4, 10, 2}, {5, 3060, 14},     {1, 1, 1},
                 {3, 5, 0}, {2, 0, 0}, {1, 2, 0}, {0, 3, 0},  {9, UINT32_MAX, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(bcf_ag2p(c.n_alleles, c.n_genotypes), c.ploidy)
            << c.n_alleles << " " << c.n_genotypes;
}

}  // namespace
}  // namespace tessary
