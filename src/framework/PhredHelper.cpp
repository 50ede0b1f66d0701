/*
 * Fills the score tables once, when `phredConv` is constructed, and converts probabilities back to
 * scores.
 */
#include "framework/PhredHelper.h"

#include <cmath>

namespace tessary {

const phredConverter phredConv;

phredConverter::phredConverter() : log10of3(std::log10(3.0)) {
    for (int score = 0; score <= kMaxScore; ++score) {
        phred2ErrRaw[score] = std::pow(0.1, score * 0.1);
        // Score 1 would give about 0.79, and score 0 would make `log10(1 - e)` infinite.
        const double e = score < 2 ? 0.75 : phred2ErrRaw[score];
        phred2Err[score] = e;
        phred2Mat[score] = 1 - e;
        phred2Mat3[score] = 1 - e / 3;
        phred2LogMat[score] = std::log10(1 - e);
        phred2LogMat3[score] = std::log10(1 - e / 3);
        phred2LogHalfMinusErr3[score] = std::log10(0.5 - e / 3);
    }
}

int32_t phredConverter::err2Phred(double error_probability) {
    const double score = -10 * std::log10(error_probability);
    // Zero gives an infinite score, hence -1; 0.001 gives 30.
    if (std::isnan(score) || score > kMaxScore) return -1;
    return score < 0 ? 0 : static_cast<int32_t>(std::floor(score + 0.5));
}

}  // namespace tessary
