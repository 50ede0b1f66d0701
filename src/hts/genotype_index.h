// Counts genotypes and finds their places in VCF fields that hold one value for each, such as PL.
//
// Every result is exact. One that does not fit 32 bits is fatal, and so is a negative allele.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessary {

/// The binomial coefficient; 0 when k > n.
uint32_t choose(uint32_t n, uint32_t k);

/// The number of unordered genotypes.
uint32_t bcf_ap2g(uint32_t n_alleles, uint32_t ploidy);

/// The ploidy that has this number of genotypes, or 0 if none has.
uint32_t bcf_ag2p(uint32_t n_alleles, uint32_t n_genotypes);

/// The index of a genotype, whose alleles must be in ascending order. As letters, A is allele 0.
uint32_t bcf_g2i(const int32_t* alleles, uint32_t ploidy);
uint32_t bcf_g2i(int32_t a, int32_t b);
uint32_t bcf_g2i(std::string_view letters);

/// The index of diploid genotype j/k, with j <= k, for loops over many samples: nothing is checked,
/// which is what `bcf_g2i(j, k)` adds.
constexpr size_t diploid_index(size_t j, size_t k) { return k * (k + 1) / 2 + j; }

}  // namespace tessary
