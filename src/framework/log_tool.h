// Conversions between probabilities, their base-10 logarithms and phred-scaled likelihoods (PL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessary {

/// The functions of a whole number keep their results in tables that grow on demand.
class LogTool {
public:
    /// Stands for log10(0).
    static constexpr double kLogZero = std::numeric_limits<double>::lowest();
    /// The last PL whose probability a double can tell from 0. Any larger one is taken as this.
    static constexpr uint32_t kMaxPl = 3236;

    /// Halves go away from zero.
    static double round(double x);

    /// -10 log10(p), rounded; `kMaxPl` for 0. Anything but a probability exits with status 1.
    static uint32_t prob2pl(double p);

    /// The logarithm, and those of the product and the sum of two numbers given by theirs.
    static double log10(double x);
    static double log10prod(double a, double b);
    static double log10sum(double a, double b);

    /// With p = 10^(-pl/10): p itself, the PL of 1 - p, and log10 of the square root of p(1 - p).
    double pl2prob(uint32_t pl);
    double pl2pl_one_minus_p(uint32_t pl);
    double pl2log10_varp(uint32_t pl);

    double log10fact(uint32_t n);
    /// Requires r <= n.
    double log10choose(uint32_t n, uint32_t r);

private:
    /// Makes the first two tables reach `pl` and gives its index in them.
    size_t cached_index(uint32_t pl);

    std::vector<double> pl2prob_cache;
    std::vector<double> pl2pl_one_minus_p_cache;
    std::vector<double> pl2log10_varp_cache;
    std::vector<double> log10fact_cache;
};

}  // namespace tessary
