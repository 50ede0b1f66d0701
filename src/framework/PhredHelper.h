// Probabilities for phred scores, tabulated so that the likelihood loops only index arrays.
#pragma once

#include <array>
#include <cstdint>

namespace tessary {

/// Tables by score 0..255. The error probability e is 10^(-score/10), but 0.75 for the scores 0
/// and 1: no base call is worse than a guess.
class phredConverter {
public:
    static constexpr int kMaxScore = 255;
    using Table = std::array<double, kMaxScore + 1>;

    phredConverter();

    /// The nearest score, at least 0; -1 when it is above 255.
    static int32_t err2Phred(double error_probability);
    static int32_t mat2Phred(double match_probability) { return err2Phred(1 - match_probability); }
    static int32_t mat32Phred(double match_probability) { return mat2Phred(match_probability); }

    Table phred2Err;               // e
    Table phred2ErrRaw;            // 10^(-score/10) for every score
    Table phred2Mat;               // 1 - e
    Table phred2Mat3;              // 1 - e/3
    Table phred2LogMat;            // log10(1 - e)
    Table phred2LogMat3;           // log10(1 - e/3)
    Table phred2LogHalfMinusErr3;  // log10(0.5 - e/3)
    double log10of3;
};

extern const phredConverter phredConv;

}  // namespace tessary
