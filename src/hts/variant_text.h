// Variant records as short texts, for keys and for debugging.
#pragma once

#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <string_view>
#include <vector>

namespace tessary {

/// REF and then the ALT alleles, valid while the record is unchanged. A damaged record is fatal.
std::vector<std::string_view> alleles_of(bcf1_t* v);

/// Each replaces the content of `s`. The sorted forms keep REF first and order the rest by bytes.
void bcf_variant2string(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s);         // 1:12345:A/T/C
void bcf_variant2string_sorted(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s);  // 1:12345:A,C,T
void bcf_alleles2string(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s);         // A,T,C
void bcf_alleles2string_sorted(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s);  // A,C,T

/// Each writes to standard error.
void bcf_print(const bcf_hdr_t* h, bcf1_t* v);              // the whole VCF line
void bcf_print_liten(const bcf_hdr_t* h, bcf1_t* v);        // 1:12345:A/T/C and a newline
void bcf_print_lite(const bcf_hdr_t* h, bcf1_t* v);         // 1:12345:A/T/C
void bcf_print_lite_sorted(const bcf_hdr_t* h, bcf1_t* v);  // 1:12345:A,C,T

/// Whether `b` may follow `a` in a file sorted by contig id and position.
bool bcf_is_in_order(const bcf1_t* a, const bcf1_t* b);

}  // namespace tessary
