#include "hts/genotype_index.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "framework/Error.h"

namespace tessary {
namespace {

constexpr uint64_t kLargestResult = std::numeric_limits<uint32_t>::max();

/// Exact up to `kLargestResult`; beyond it, some number that is larger too.
uint64_t binomial(uint64_t n, uint64_t k) {
    if (k > n) return 0;
    k = std::min(k, n - k);
    // Step i leaves the coefficient of n - k + i over i. These only grow, and the next factor is
    // at most one larger than each, so no product leaves 64 bits.
    uint64_t result = 1;
    for (uint64_t i = 1; i <= k && result <= kLargestResult; ++i) result = result * (n - k + i) / i;
    return result;
}

uint64_t count_genotypes(uint64_t n_alleles, uint64_t ploidy) {
    return n_alleles == 0 ? 0 : binomial(n_alleles + ploidy - 1, ploidy);
}

uint32_t narrowed(uint64_t result, const char* function) {
    if (result > kLargestResult)
        error("[E:%s:%d %s] The result does not fit 32 bits", TESSARY_HERE, function);
    return static_cast<uint32_t>(result);
}

}  // namespace

uint32_t choose(uint32_t n, uint32_t k) { return narrowed(binomial(n, k), "choose"); }

uint32_t bcf_ap2g(uint32_t n_alleles, uint32_t ploidy) {
    return narrowed(count_genotypes(n_alleles, ploidy), "bcf_ap2g");
}

uint32_t bcf_ag2p(uint32_t n_alleles, uint32_t n_genotypes) {
    if (n_genotypes == n_alleles) return 1;
    if (n_alleles < 2 || n_genotypes < n_alleles) return 0;
    if (n_alleles == 2) return n_genotypes - 1;  // the search would take that many steps

    uint32_t ploidy = 2;
    while (count_genotypes(n_alleles, ploidy) < n_genotypes) ++ploidy;
    return count_genotypes(n_alleles, ploidy) == n_genotypes ? ploidy : 0;
}

uint32_t bcf_g2i(const int32_t* alleles, uint32_t ploidy) {
    uint32_t index = 0;
    for (uint32_t i = 0; i < ploidy; ++i) {
        if (alleles[i] < 0)
            error("[E:%s:%d %s] %d is not an allele index", TESSARY_HERE, "bcf_g2i", alleles[i]);
        // The genotypes of the first i + 1 copies that use only earlier alleles come before it.
        index = narrowed(index + count_genotypes(alleles[i], i + 1), "bcf_g2i");
    }
    return index;
}

uint32_t bcf_g2i(int32_t a, int32_t b) {
    for (const int32_t allele : {a, b})
        if (allele < 0)
            error("[E:%s:%d %s] %d is not an allele index", TESSARY_HERE, "bcf_g2i", allele);
    return narrowed(diploid_index(a, b), "bcf_g2i");
}

uint32_t bcf_g2i(std::string_view letters) {
    std::vector<int32_t> alleles;
    for (const char letter : letters) alleles.push_back(letter - 'A');
    return bcf_g2i(alleles.data(), static_cast<uint32_t>(alleles.size()));
}

}  // namespace tessary
