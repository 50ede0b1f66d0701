// Stands a 64-bit key in for each UMI text, so that hundreds of millions of them fit in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "droplet/text_table.h"

namespace tessary {

/// Two keys of one codec are equal exactly when their texts are.
using UmiKey = uint64_t;

/// The usual texts (up to 20 bases, or up to 12 hexadecimal digits) are packed into the key
/// itself, first character highest. Any other text is stored here, and the key holds its id.
class UmiCodec {
public:
    UmiKey encode(std::string_view text);
    void append_text(std::string& out, UmiKey key) const;

    /// Whether the text of `a` comes before that of `b`, byte-wise.
    bool less(UmiKey a, UmiKey b) const {
        const bool packed_alike = form_of(a) == form_of(b) && form_of(a) != kStored;
        return packed_alike ? a < b : text_less(a, b);
    }

private:
    enum Form : uint64_t { kBases, kHexadecimal, kStored };
    static constexpr int kFormShift = 60;

    static Form form_of(UmiKey key) { return static_cast<Form>(key >> kFormShift); }

    /// The key's text; that of a packed key is spelled out in `scratch`.
    std::string_view text_of(UmiKey key, std::string& scratch) const;
    bool text_less(UmiKey a, UmiKey b) const;

    TextTable stored_;
};

}  // namespace tessary
