// Sums logarithms by multiplying their arguments, which is many times faster.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace tessary {

/// A product of any number of probabilities, none of them below 1e-150, that does not underflow.
class LogProduct {
public:
    void multiply(double probability) {
        scaled_ *= probability;
        if (scaled_ < 1 / kScale) [[unlikely]] {
            scaled_ *= kScale;
            ++scalings_;
        }
    }

    /// The natural logarithm of the product.
    double log() const { return std::log(scaled_) - static_cast<double>(scalings_) * kLogScale; }

private:
    static constexpr double kScale = 0x1p500;  // a power of two, so that scaling is exact
    static constexpr double kLogScale = 500 * std::numbers::ln2;

    double scaled_ = 1;
    int64_t scalings_ = 0;
};

}  // namespace tessary
