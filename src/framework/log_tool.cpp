/*
 * Converts between probabilities, PLs and base-10 logarithms, and computes log factorials and
 * binomials. The static functions hold no state; the others extend per-object tables on a miss, so
 * even a lookup can modify the object and threads need a lock or separate instances.
 */
#include "framework/log_tool.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "framework/Error.h"

namespace tessary {
namespace {

constexpr double kLog10Of2 = 0.3010299956639812;

double probability_of(size_t pl) { return std::pow(10.0, -static_cast<double>(pl) / 10); }

}  // namespace

double LogTool::round(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

uint32_t LogTool::prob2pl(double p) {
    // NaN needs its own test, since both comparisons are false for it. Zero is answered apart
    // because its logarithm is infinite and cannot be cast; 0.05 gives 13.01, hence 13.
    if (std::isnan(p) || p < 0 || p > 1) print_and_exit("[e] x is not a probability\n");
    return p == 0 ? kMaxPl : static_cast<uint32_t>(round(-10 * std::log10(p)));
}

double LogTool::log10(double x) { return x == 0 ? kLogZero : std::log10(x); }

// Adding two kLogZero values would overflow to minus infinity, which no longer compares equal to
// kLogZero.
double LogTool::log10prod(double a, double b) {
    return a == kLogZero || b == kLogZero ? kLogZero : a + b;
}

double LogTool::log10sum(double a, double b) {
    if (a == kLogZero) return b;
    if (b == kLogZero) return a;
    if (a == b) return a + kLog10Of2;
    // Factoring out the larger term keeps the power at 1 or below, so it cannot overflow. For -1
    // and -2 the result is -1 + log10(1.1), about -0.959.
    const auto [smaller, larger] = std::minmax(a, b);
    return larger + std::log10(std::pow(10.0, smaller - larger) + 1);
}

double LogTool::pl2prob(uint32_t pl) { return pl2prob_cache[cached_index(pl)]; }

double LogTool::pl2pl_one_minus_p(uint32_t pl) { return pl2pl_one_minus_p_cache[cached_index(pl)]; }

double LogTool::pl2log10_varp(uint32_t pl) {
    const size_t index = std::min(pl, kMaxPl);
    while (pl2log10_varp_cache.size() <= index) {
        const double p = probability_of(pl2log10_varp_cache.size());
        pl2log10_varp_cache.push_back(0.5 * log10((1 - p) * p));
    }
    return pl2log10_varp_cache[index];
}

double LogTool::log10fact(uint32_t n) {
    if (log10fact_cache.empty()) log10fact_cache.push_back(0);
    for (size_t i = log10fact_cache.size(); i <= n; ++i)
        log10fact_cache.push_back(log10fact_cache.back() + std::log10(static_cast<double>(i)));
    return log10fact_cache[n];
}

// An r above n would wrap n - r to a huge count. For n = 5 and r = 2 the result is log10(120 / (2
// * 6)) = 1.
double LogTool::log10choose(uint32_t n, uint32_t r) {
    // clang-format off
    assert(r<=n);
    // clang-format on
    return log10fact(n) - log10fact(r) - log10fact(n - r);
}

// Both tables grow in step, so the size of one speaks for both. At PL 0 the second holds infinity,
// as 1 - p is 0.
size_t LogTool::cached_index(uint32_t pl) {
    const size_t index = std::min(pl, kMaxPl);
    while (pl2prob_cache.size() <= index) {
        const double p = probability_of(pl2prob_cache.size());
        pl2prob_cache.push_back(p);
        pl2pl_one_minus_p_cache.push_back(-10 * std::log10(1 - p));
    }
    return index;
}

}  // namespace tessary
