/*
 * Checks arithmetic on probabilities that are kept as logarithms or as PLs, that is -10 log10(p)
 * rounded to an integer, against values worked out directly. Conversions, sums and products are
 * static, while lookups by PL and factorials go through a `LogTool` object.
 */
#include "framework/log_tool.h"

#include <cmath>

#include "support/support.h"

namespace tessary {
namespace {

// The lowest finite double, used for log10(0) in place of minus infinity.
constexpr double kLogZero = -1.7976931348623157e308;

TEST(LogTool, TurnsProbabilitiesIntoPls) {
    // 0.5 gives 3.01 and so 3, and 0.2 gives 6.99 and so 7.
    const std::pair<double, uint32_t> cases[] = {{1, 0}, {0.01, 20}, {0.5, 3}, {0.2, 7}, {0, 3236}};
    for (const auto& [p, pl] : cases) EXPECT_EQ(LogTool::prob2pl(p), pl) << p;
    EXPECT_EQ(LogTool::round(2.5), 3);
    EXPECT_EQ(LogTool::round(-2.5), -3);
    for (const double p : {1.5, -0.1, std::nan("")})
        EXPECT_EXIT(LogTool::prob2pl(p), testing::ExitedWithCode(1),
                    "\\[e\\] x is not a probability\n");
}

TEST(LogTool, AddsAndMultipliesLogarithms) {
    for (const double a : {0.0, 1e-30, 0.25, 1.0}) {
        for (const double b : {0.0, 0.25, 3.0}) {
            const double log_a = LogTool::log10(a), log_b = LogTool::log10(b);
            EXPECT_NEAR(LogTool::log10sum(log_a, log_b), a + b ? log10(a + b) : kLogZero, 1e-12);
            EXPECT_NEAR(LogTool::log10prod(log_a, log_b), a && b ? log10(a * b) : kLogZero, 1e-12);
        }
    }
    // Both powers of ten are zero as doubles, so the sum has to work from the difference of the
    // logarithms.
    EXPECT_NEAR(LogTool::log10sum(-1001, -1000), -1000 + log10(1.1), 1e-12);
}

TEST(LogTool, LooksUpPlsInAnyOrder) {
    LogTool tool;
    // 20 is asked for before 10, so a lookup may not rely on rising PLs.
    for (const auto& [pl, p] : {std::pair(20, 0.01), {10, 0.1}, {30, 0.001}}) {
        EXPECT_NEAR(tool.pl2pl_one_minus_p(pl), -10 * log10(1 - p), 1e-12);
        EXPECT_NEAR(tool.pl2prob(pl), p, 1e-12);
        EXPECT_NEAR(tool.pl2log10_varp(pl), log10(sqrt(p - p * p)), 1e-12);
    }
    EXPECT_EQ(tool.pl2pl_one_minus_p(0), INFINITY);
    // At PL 0, p - p * p is zero, and the square root halves its logarithm.
    EXPECT_EQ(tool.pl2log10_varp(0), kLogZero / 2);
    EXPECT_GT(tool.pl2prob(5000), 0);
    // Larger PLs share the answer for 3236.
    EXPECT_EQ(tool.pl2prob(5000), tool.pl2prob(3236));
    EXPECT_EQ(tool.pl2log10_varp(UINT32_MAX), tool.pl2log10_varp(3236));
}

TEST(LogTool, CountsArrangements) {
    LogTool tool;
    EXPECT_EQ(tool.log10fact(0), 0);
    // There are 10 ways to choose 2 of 5.
    EXPECT_NEAR(tool.log10choose(5, 2), 1, 1e-12);
    EXPECT_NEAR(tool.log10fact(1000), std::lgamma(1001) / std::log(10), 1e-9);
    EXPECT_DEATH(tool.log10choose(2, 3), "r<=n");
}

}  // namespace
}  // namespace tessary
