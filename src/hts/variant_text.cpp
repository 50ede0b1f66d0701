/*
 * Builds the texts from two parts, the contig with its position and the joined alleles, and prints
 * them to standard error through one shared helper. Reading the alleles unpacks the record in
 * place, so the records are not const. The sorted forms give the same text for records that differ
 * only in the order of their ALT alleles.
 */
#include "hts/variant_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/Error.h"
#include "framework/hts_handles.h"
#include "framework/utils.h"
#include "hts/bcf_utils.h"

namespace tessary {
namespace {

std::string joined(const std::vector<std::string_view>& alleles, char separator) {
    std::string text;
    for (size_t i = 0; i < alleles.size(); ++i) {
        if (i > 0) text += separator;
        text += alleles[i];
    }
    return text;
}

std::string sorted_alleles(bcf1_t* v) {
    std::vector<std::string_view> alleles = alleles_of(v);
    // Sorting starts behind REF, so T with C and A becomes T,A,C. It moves the views and leaves
    // the record's own order alone. The test keeps `begin() + 1` within the list.
    if (!alleles.empty()) std::sort(alleles.begin() + 1, alleles.end());
    return joined(alleles, ',');
}

std::string key(const bcf_hdr_t* h, bcf1_t* v, const std::string& alleles) {
    const char* chrom = bcf_get_chrom(h, v);
    // A contig without a name leaves the text before the first colon empty.
    std::string text = chrom ? chrom : "";
    // The record counts from 0: position 12344 is written as 12345.
    append(text, ':', v->pos + 1, ':', alleles);
    return text;
}

void print_text(decltype(bcf_variant2string) to_text, const bcf_hdr_t* h, bcf1_t* v,
                const char* ending) {
    KString text;
    to_text(h, v, &text);
    std::fprintf(stderr, "%s%s", text.s, ending);
}

void format_line(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s) {
    if (vcf_format(h, v, s) < 0)
        error("[E:%s:%d %s] Cannot format the variant record", TESSARY_HERE, "bcf_print");
}

}  // namespace

std::vector<std::string_view> alleles_of(bcf1_t* v) {
    unpack(v, BCF_UN_STR);
    return {v->d.allele, v->d.allele + v->n_allele};
}

void bcf_variant2string(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s) {
    assign(s, key(h, v, joined(alleles_of(v), '/')));
}

void bcf_variant2string_sorted(const bcf_hdr_t* h, bcf1_t* v, kstring_t* s) {
    assign(s, key(h, v, sorted_alleles(v)));
}

void bcf_alleles2string(const bcf_hdr_t*, bcf1_t* v, kstring_t* s) {
    assign(s, joined(alleles_of(v), ','));
}

void bcf_alleles2string_sorted(const bcf_hdr_t*, bcf1_t* v, kstring_t* s) {
    assign(s, sorted_alleles(v));
}

// `vcf_format` ends the line with a newline itself, so none is added here.
void bcf_print(const bcf_hdr_t* h, bcf1_t* v) { print_text(format_line, h, v, ""); }

void bcf_print_liten(const bcf_hdr_t* h, bcf1_t* v) { print_text(bcf_variant2string, h, v, "\n"); }

void bcf_print_lite(const bcf_hdr_t* h, bcf1_t* v) { print_text(bcf_variant2string, h, v, ""); }

void bcf_print_lite_sorted(const bcf_hdr_t* h, bcf1_t* v) {
    print_text(bcf_variant2string_sorted, h, v, "");
}

// Contigs compare by id, not by name. Equal positions count as in order, whatever the alleles.
bool bcf_is_in_order(const bcf1_t* a, const bcf1_t* b) {
    return a->rid == b->rid ? a->pos <= b->pos : a->rid < b->rid;
}

}  // namespace tessary
