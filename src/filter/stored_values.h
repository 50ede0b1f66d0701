// The values of a tag, read where they lie in an unpacked record.
#pragma once

#include <htslib/hts_endian.h>

#include <cstring>
#include <string_view>

#include "filter/token.h"

namespace tessary {

/// An INFO entry, or one sample's share of a FORMAT field. An index must be below `size`.
struct StoredValues {
    int type = BCF_BT_NULL;
    size_t size = 0;
    const uint8_t* data = nullptr;

    /// Empty for an entry that is absent or has no value.
    static StoredValues of_info(const bcf_info_t* info) {
        if (!info || !info->vptr || info->len <= 0) return {};
        return {info->type, static_cast<size_t>(info->len), info->vptr};
    }

    static StoredValues of_sample(const bcf_fmt_t& field, size_t sample) {
        return {field.type, static_cast<size_t>(field.n), field.p + sample * field.size};
    }

    bool holds_integers() const {
        return type == BCF_BT_INT8 || type == BCF_BT_INT16 || type == BCF_BT_INT32;
    }
    bool holds_numbers() const { return holds_integers() || type == BCF_BT_FLOAT; }
    bool holds_text() const { return type == BCF_BT_CHAR; }

    /// Gives the markers of narrow integers as `bcf_int32_missing` and `bcf_int32_vector_end`.
    int32_t integer(size_t i) const {
        const auto widened = [](int32_t value, int32_t missing) {
            return value <= missing + 1 ? bcf_int32_missing + (value - missing) : value;
        };
        if (type == BCF_BT_INT8) return widened(le_to_i8(data + i), bcf_int8_missing);
        if (type == BCF_BT_INT16) return widened(le_to_i16(data + 2 * i), bcf_int16_missing);
        return le_to_i32(data + 4 * i);
    }

    double number(size_t i) const {
        if (type == BCF_BT_FLOAT) {
            const uint32_t bits = le_to_u32(data + 4 * i);
            if (bits == bcf_float_missing) return missing_value();
            return bits == bcf_float_vector_end ? vector_end_value() : std::bit_cast<float>(bits);
        }
        const int32_t value = integer(i);
        if (value == bcf_int32_missing) return missing_value();
        return value == bcf_int32_vector_end ? vector_end_value() : value;
    }

    /// Without its padding.
    std::string_view text() const {
        if (size == 0) return {};
        if (data[0] == bcf_str_missing) return ".";
        const char* characters = reinterpret_cast<const char*>(data);
        return {characters, strnlen(characters, size)};
    }
};

}  // namespace tessary
