// How one alternative (ALT) allele differs from the reference (REF) allele.
#pragma once

#include <cstdint>
#include <string>

namespace tessary {

/// The type of an allele or a variant is the OR of these bits.
constexpr int32_t kTypeRef = 0;      // no difference
constexpr int32_t kTypeSnp = 1;      // one base replaced
constexpr int32_t kTypeMnp = 2;      // several adjacent bases replaced
constexpr int32_t kTypeIndel = 4;    // bases inserted or deleted
constexpr int32_t kTypeClumped = 8;  // replaced bases with unchanged ones among them
constexpr int32_t kTypeVntr = 16;    // a tract of repeats
constexpr int32_t kTypeSv = 32;      // structural: a symbolic allele or a breakend

class Allele {
public:
    Allele(int type_bits, int differing, int alt_length, int length_change, int compared,
           int transitions, int transversions);
    explicit Allele(int type_bits) : type(type_bits) {}
    Allele(int type_bits, const std::string& sv) : type(type_bits), sv_type(reduce_sv_type(sv)) {}

    /// Drops the number from a symbolic allele: <CN12> becomes <CNV> and <VN7> becomes <VNTR>.
    static std::string reduce_sv_type(const std::string& sv);

    /// Resets every field but `is_del`.
    void clear();

    /// Writes to standard error.
    void print() const;

    int32_t type = kTypeRef;
    int32_t diff = 0;      // compared positions whose bases differ
    int32_t alen = 0;      // length of ALT as the record has it
    int32_t dlen = 0;      // length of ALT minus that of REF
    int32_t cmp_len = 0;   // positions compared
    int32_t ts_count = 0;  // transitions: A for G or C for T, either way
    int32_t tv_count = 0;  // transversions: all other differences
    int32_t is_ins = 0;
    int32_t is_del = 0;
    std::string sv_type;  // of a structural allele
};

}  // namespace tessary
