// What `VariantManip::classify_variant` finds out about one VCF record.
#pragma once

#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "variant/allele.h"
#include "variant/vntr.h"

namespace tessary {

class Variant {
public:
    Variant() = default;
    explicit Variant(bcf1_t* v) : rec(v) {}

    /// Resets the type, the alleles and the repeat tract. The position and the totals stay.
    void clear();

    /// The names of the type's bits, as in "SNP/INDEL"; "REF" for none.
    static std::string vtype2string(int type_bits);

    /// Writes to standard error.
    void print() const;

    /// Each replaces the content of `s` with a text like "chr1:100:CACACA:<VNTR>".
    void get_vntr_string(kstring_t* s) const;
    void get_fuzzy_vntr_string(kstring_t* s) const;

    int32_t type = kTypeRef;
    std::string chrom;
    int32_t rid = 0;  // contig id
    int32_t beg1 = 0;
    int32_t end1 = 0;             // the last position that REF covers
    bcf1_t* rec = nullptr;        // borrowed
    std::vector<Allele> alleles;  // one for each ALT that is neither missing nor equal to REF
    int32_t ts_total = 0;         // transitions and transversions of all alleles
    int32_t tv_total = 0;
    int32_t is_ins = 0;  // both as in the last allele that is spelled in bases
    int32_t is_del = 0;
    VNTR vntr_data;
};

}  // namespace tessary
