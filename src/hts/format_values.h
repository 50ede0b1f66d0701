// One numeric FORMAT field of a variant record, by sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "framework/hts_handles.h"

namespace tessary {

/// Whether a value is there: neither "." nor the padding after a shorter list.
inline bool is_present(float value) { return !std::isnan(value); }
inline bool is_present(int32_t value) {
    return value != bcf_int32_missing && value != bcf_int32_vector_end;
}

/// `T` is `int32_t` (for GT too) or `float`. The memory is kept from record to record.
template <class T>
class FormatValues {
public:
    /// False when the record lacks the field or the header gives it another type.
    bool fetch(const bcf_hdr_t* header, bcf1_t* record, const char* tag) {
        const int type = std::is_same_v<T, float> ? BCF_HT_REAL : BCF_HT_INT;
        const int n_values = bcf_get_format_values(
            header, record, tag, reinterpret_cast<void**>(&values_.data), &values_.capacity, type);
        if (n_values == kOutOfMemory) throw std::bad_alloc();
        width_ = n_values > 0 ? n_values / bcf_hdr_nsamples(header) : 0;
        return width_ > 0;
    }

    /// The values that the record stores for each sample: the most that any of them has.
    size_t width() const { return width_; }

    /// Value `i` of a header sample; a missing value for any `i` beyond the width.
    T at(size_t sample, size_t i) const {
        return i < width_ ? values_[sample * width_ + i] : kMissing;
    }

    /// Gives every value of a sample the same value.
    void fill(size_t sample, T value) {
        for (size_t i = 0; i < width_; ++i) values_[sample * width_ + i] = value;
    }

private:
    static constexpr int kOutOfMemory = -4;
    static constexpr T kMissing = std::is_same_v<T, float> ? std::numeric_limits<T>::quiet_NaN()
                                                           : static_cast<T>(bcf_int32_missing);

    HtsBuffer<T> values_;
    size_t width_ = 0;
};

}  // namespace tessary
