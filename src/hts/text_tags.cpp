#include "hts/text_tags.h"

#include <htslib/hts_endian.h>

#include <bit>
#include <cstdint>

namespace tessary {
namespace {

constexpr size_t kMalformed = std::string_view::npos;
constexpr size_t kNameAndTypeBytes = 3;

/// The size of one number of this type; 0 for a type that is no number.
size_t number_size(char type) {
    switch (type) {
        case 'A':
        case 'c':
        case 'C':
            return 1;
        case 's':
        case 'S':
            return 2;
        case 'i':
        case 'I':
        case 'f':
            return 4;
        case 'd':
            return 8;
        default:
            return 0;
    }
}

const uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

/// The place of the first byte up to '\n', which finds a text's end and what must not be in it.
size_t find_control_character(std::string_view text) {
    constexpr uint64_t kEachByte = 0x0101010101010101;
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
        // The subtraction sets the top bit of the lowest such byte, and of none below it.
        const uint64_t word = le_to_u64(bytes_of(text) + at);
        const uint64_t marks = (word - kEachByte * ('\n' + 1)) & ~word & kEachByte * 0x80;
        if (marks != 0) return at + std::countr_zero(marks) / 8;
    }
    while (at < text.size() && bytes_of(text)[at] > '\n') ++at;
    return at;
}

/// The size of the value that begins `rest`. It may exceed the size of `rest`.
size_t value_size(char type, std::string_view rest) {
    if (type == 'Z' || type == 'H') {
        const size_t end = rest.find('\0');
        return end == std::string_view::npos ? kMalformed : end + 1;
    }
    if (type != 'B') return number_size(type) > 0 ? number_size(type) : kMalformed;

    constexpr size_t kArrayHeaderBytes = 5;  // the type and the number of its elements
    if (rest.size() < kArrayHeaderBytes || number_size(rest[0]) == 0) return kMalformed;
    return kArrayHeaderBytes + number_size(rest[0]) * le_to_u32(bytes_of(rest) + 1);
}

}  // namespace

bool find_text_tags(const bam1_t* read, const TagNames& names, TagTexts& texts) {
    texts = {};
    std::array<bool, 2> wanted = {names[0].size() == 2, names[1].size() == 2};
    std::string_view rest(reinterpret_cast<const char*>(bam_get_aux(read)), bam_get_l_aux(read));
    while ((wanted[0] || wanted[1]) && !rest.empty()) {
        if (rest.size() < kNameAndTypeBytes) return false;
        const char first = rest[0], second = rest[1], type = rest[2];
        rest.remove_prefix(kNameAndTypeBytes);

        const size_t length = type == 'Z' ? find_control_character(rest) : rest.size();
        const bool is_plain_text = length < rest.size() && rest[length] == '\0';
        const size_t size = is_plain_text ? length + 1 : value_size(type, rest);
        if (size > rest.size()) return false;

        for (size_t i = 0; i < names.size(); ++i) {
            if (!wanted[i] || names[i][0] != first || names[i][1] != second) continue;
            wanted[i] = false;
            if (type != 'Z') continue;
            texts[i] = rest.substr(0, size - 1);
            if (!is_plain_text && texts[i]->find_first_of("\t\n") != std::string_view::npos)
                return false;
        }
        rest.remove_prefix(size);
    }
    return true;
}

}  // namespace tessary
