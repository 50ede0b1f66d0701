/*
 * Turns UMI texts into 64-bit keys and back. Encoding tries the base alphabet, then the
 * hexadecimal one, and falls back to a table of texts; the form stands above the 60 payload bits,
 * so that decoding knows how to read them. A key of the stored form can be read only by the codec
 * that made it.
 */
#include "droplet/umi_codec.h"

#include <array>
#include <optional>

namespace tessary {
namespace {

constexpr int kPayloadBits = 60;
constexpr uint64_t kPayloadMask = (uint64_t{1} << kPayloadBits) - 1;

/// Packs texts over a few symbols. The codes count from 1 in the symbols' byte-wise order and 0
/// ends the text, so that packed values compare as their texts do.
class Alphabet {
public:
    constexpr Alphabet(std::string_view symbols, int bits) : symbols_(symbols), bits_(bits) {
        for (size_t i = 0; i < symbols.size(); ++i)
            codes_[static_cast<uint8_t>(symbols[i])] = static_cast<uint8_t>(i + 1);
    }

    std::optional<uint64_t> pack(std::string_view text) const {
        if (text.size() * bits_ > kPayloadBits) return std::nullopt;
        uint64_t payload = 0;
        for (const char symbol : text) {
            const uint8_t code = codes_[static_cast<uint8_t>(symbol)];
            if (code == 0) return std::nullopt;
            payload = payload << bits_ | code;
        }
        // Moves the first symbol to the top, so that a prefix sorts first: in 3-bit codes "A" is 2
        // then zeros, and "AC" is 2, 3 then zeros.
        return payload << (kPayloadBits - text.size() * bits_);
    }

    void unpack(uint64_t payload, std::string& out) const {
        // Each round spells the top code and shifts it out. The rest is zero only at the end of
        // the text, because packing writes no code 0.
        for (; payload != 0; payload = payload << bits_ & kPayloadMask)
            out += symbols_[(payload >> (kPayloadBits - bits_)) - 1];
    }

private:
    std::string_view symbols_;
    int bits_;
    std::array<uint8_t, 256> codes_ = {};
};

/// By form. "." is the UMI of a read without the tag.
constexpr Alphabet kAlphabets[] = {{".ACGNT", 3}, {".0123456789abcdef", 5}};

}  // namespace

UmiKey UmiCodec::encode(std::string_view text) {
    static_assert(kFormShift == kPayloadBits);
    // The order is fixed, so that a text that fits both alphabets, such as ".", gets the same key
    // each time.
    for (const Form form : {kBases, kHexadecimal})
        if (const auto payload = kAlphabets[form].pack(text)) return form << kFormShift | *payload;
    return kStored << kFormShift | static_cast<uint64_t>(stored_.add(text));
}

void UmiCodec::append_text(std::string& out, UmiKey key) const {
    if (form_of(key) == kStored)
        out += stored_[static_cast<int32_t>(key & kPayloadMask)];
    else
        kAlphabets[form_of(key)].unpack(key & kPayloadMask, out);
}

std::string_view UmiCodec::text_of(UmiKey key, std::string& scratch) const {
    if (form_of(key) == kStored) return stored_[static_cast<int32_t>(key & kPayloadMask)];
    // This appends, so `scratch` must come in empty.
    append_text(scratch, key);
    return scratch;
}

bool UmiCodec::text_less(UmiKey a, UmiKey b) const {
    std::string scratch_a, scratch_b;
    return text_of(a, scratch_a) < text_of(b, scratch_b);
}

}  // namespace tessary
