// Multiplies up, SNP by SNP, how likely one droplet is under every individual and every pair of
// individuals. This is where the commands spend their computing time.
//
// `gps` holds P(0/0), P(0/1) and P(1/1) of each individual in turn, and `gls` the likelihood of
// the droplet's UMIs at the SNP under each genotype or pair of genotypes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "droplet/likelihoods.h"
#include "droplet/log_product.h"

namespace tessary {

class SingletLikelihoods {
public:
    explicit SingletLikelihoods(size_t n_individuals) : products_(n_individuals) {}

    void reset() { std::ranges::fill(products_, LogProduct()); }

    void add_snp(const double* gps, const ByGenotype& gls) {
        for (size_t i = 0; i < products_.size(); ++i)
            products_[i].multiply(expectation(gps + kGenotypes * i, gls));
    }

    double llk(size_t i) const { return products_[i].log(); }

private:
    std::vector<LogProduct> products_;
};

/// In the pair (i, j), j has the genotype g1 and gives the share `share` of the molecules.
class DoubletLikelihoods {
public:
    /// At this share (i, j) and (j, i) are one hypothesis, which is computed once.
    static constexpr double kEvenShare = 0.5;

    DoubletLikelihoods(size_t n_individuals, double share)
        : n_(n_individuals), is_even_(share == kEvenShare), products_(n_ * n_) {}

    bool is_even() const { return is_even_; }

    void reset() { std::ranges::fill(products_, LogProduct()); }

    void add_snp(const double* gps, const ByGenotypePair& gls) {
        for (size_t i = 0; i < n_; ++i) {
            // Summing over the genotypes of i first leaves three terms per pair instead of nine.
            ByGenotype beside_i;
            for (int g1 = 0; g1 < kGenotypes; ++g1)
                beside_i[g1] =
                    expectation(gps + kGenotypes * i, {gls[g1], gls[g1 + 3], gls[g1 + 6]});
            LogProduct* row = &products_[i * n_];
            for (size_t j = 0, end = is_even_ ? i : n_; j < end; ++j)
                row[j].multiply(expectation(gps + kGenotypes * j, beside_i));
        }
    }

    /// For two different individuals.
    double llk(size_t i, size_t j) const {
        return products_[is_even_ && j > i ? j * n_ + i : i * n_ + j].log();
    }

private:
    size_t n_;
    bool is_even_;
    std::vector<LogProduct> products_;
};

}  // namespace tessary
