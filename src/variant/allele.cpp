/*
 * Builds, resets and prints the record of an allele's difference from the reference, and shortens
 * numbered symbolic alleles to their general type.
 */
#include "variant/allele.h"

#include <cstdio>

namespace tessary {
namespace {

/// Whether the text is `opening`, one or more digits and ">".
bool is_numbered(const std::string& text, std::string_view opening) {
    // In "<CN12>" the first non-digit after the opening is the final ">", so it passes. "<CN>"
    // fails the length test for want of a digit, and "<CNV>" stops at the V.
    return text.size() > opening.size() + 1 && text.starts_with(opening) && text.ends_with('>') &&
           text.find_first_not_of("0123456789", opening.size()) == text.size() - 1;
}

}  // namespace

// The sign of the length change sets the flags: +2 marks an insertion, -2 a deletion, 0 neither.
Allele::Allele(int type_bits, int differing, int alt_length, int length_change, int compared,
               int transitions, int transversions)
    : type(type_bits),
      diff(differing),
      alen(alt_length),
      dlen(length_change),
      cmp_len(compared),
      ts_count(transitions),
      tv_count(transversions),
      is_ins(length_change > 0),
      is_del(length_change < 0) {}

std::string Allele::reduce_sv_type(const std::string& sv) {
    if (is_numbered(sv, "<CN")) return "<CNV>";
    if (is_numbered(sv, "<VN")) return "<VNTR>";
    return sv;
}

void Allele::clear() {
    type = diff = alen = dlen = cmp_len = ts_count = tv_count = is_ins = 0;
    sv_type.clear();
}

void Allele::print() const {
    std::fprintf(stderr, "\ttype: %d\n\tdiff: %d\n\talen: %d\n\tdlen: %d\n\tsv_type: %s\n", type,
                 diff, alen, dlen, sv_type.c_str());
}

}  // namespace tessary
