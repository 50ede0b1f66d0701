// The reference check and normalisation.

#include "variant/variant_manip.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "framework/Error.h"
#include "hts/hts_utils.h"
#include "variant/contig_bases.h"

namespace tessary {
namespace {

using Alleles = std::vector<std::string>;

std::string upper_case(std::string_view text) {
    std::string upper(text);
    // `toupper` is undefined for most negative values, which a plain `char` can hold, hence the
    // cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

/// Whether `feature` gives the same for every allele.
template <class Feature = std::identity>
bool all_agree(const Alleles& alleles, Feature feature = {}) {
    // Comparing neighbours is enough because equality carries over. A list of one allele or none
    // agrees.
    return std::ranges::adjacent_find(alleles, std::not_equal_to(), feature) == alleles.end();
}

char first_base(const std::string& allele) { return allele.front(); }
char last_base(const std::string& allele) { return allele.back(); }

// Asking for two bases in each allele keeps one behind: CA and CAA can lose the C, but A and AA
// can lose nothing.
bool can_trim_left(const Alleles& alleles) {
    const auto has_spare_base = [](const std::string& allele) { return allele.size() > 1; };
    return !alleles.empty() && std::ranges::all_of(alleles, has_spare_base) &&
           all_agree(alleles, first_base);
}

}  // namespace

VariantManip::VariantManip(const std::string& ref_fasta) {
    if (ref_fasta.empty()) return;
    fai.reset(fai_load(ref_fasta.c_str()));
    if (!fai)
        print_and_exit("[%s:%d %s] Cannot load genome index: %s\n", TESSARY_HERE, "VariantManip",
                       ref_fasta.c_str());
    reference_present = true;
}

bool VariantManip::is_ref_consistent(const bcf_hdr_t* h, bcf1_t* v) const {
    const std::vector<std::string_view> alleles = alleles_of(v);
    const std::string ref(alleles.empty() ? "" : alleles.front());
    const char* chrom = bcf_get_chrom(h, v);
    const int64_t beg0 = v->pos, last0 = beg0 + std::ssize(ref) - 1;

    // A REF that runs past the contig's end compares as longer than the cut stretch and gives
    // false, while a start off the contig exits.
    const std::string bases =
        ContigBases(fai.get(), chrom, "is_ref_consistent").stretch(beg0, last0);
    if (upper_case(ref) == bases) return true;
    std::fprintf(stderr,
                 "[%s:%d %s] Variant is not consistent: %s:%" PRId64 "-%" PRId64
                 " - %s(REF) vs %s(FASTA)\n",
                 TESSARY_HERE, "is_ref_consistent", chrom, beg0, last0, ref.c_str(), bases.c_str());
    return false;
}

bool VariantManip::is_normalized(bcf1_t* v) {
    Alleles alleles;
    for (const std::string_view allele : alleles_of(v)) alleles.push_back(upper_case(allele));
    // Matches the early return of `right_trim_or_left_extend`. It also covers a record with REF
    // only.
    if (all_agree(alleles)) return true;
    // The test for empty alleles has to come first, since `last_base` reads from each.
    return std::ranges::none_of(alleles, &std::string::empty) && !all_agree(alleles, last_base) &&
           !can_trim_left(alleles);
}

// On a contig GCACAT, ACA and A at position 3 lose their last A, which leaves AC and an empty
// allele. The C before them makes CAC and C at 2; the next round gives CA and an empty one, then
// GCA and G at 1. Both counters rise by 2.
void VariantManip::right_trim_or_left_extend(Alleles& alleles, uint32_t& pos1, const char* chrom,
                                             uint32_t& left_extended,
                                             uint32_t& right_trimmed) const {
    // Equal alleles always end alike, and would travel all the way to the start of the contig.
    if (all_agree(alleles)) return;

    const ContigBases contig(fai.get(), chrom, "right_trim_or_left_extend");
    // At position 1 there is no base to put before an allele that has lost its last.
    const auto cannot_shrink = [&](const std::string& allele) {
        return allele.empty() || (pos1 == 1 && allele.size() == 1);
    };
    while (true) {
        const auto obstacle = std::ranges::find_if(alleles, cannot_shrink);
        if (obstacle == alleles.end() && all_agree(alleles, last_base)) {
            for (std::string& allele : alleles) allele.pop_back();
            ++right_trimmed;
        } else if (obstacle != alleles.end() && obstacle->empty()) {
            // `pos1` counts from 1 and `base` from 0, so the base before position 5 has index 3.
            // Widening first keeps the subtraction from wrapping around at position 1, where
            // `base` then exits.
            const char preceding = contig.base(int64_t{pos1} - 2);
            for (std::string& allele : alleles) allele.insert(allele.begin(), preceding);
            --pos1;
            ++left_extended;
        } else {
            return;
        }
    }
}

// CAC and CA at 10 become AC and A at 11, where A has no base to spare.
void VariantManip::left_trim(Alleles& alleles, uint32_t& pos1, uint32_t& left_trimmed) {
    for (; can_trim_left(alleles); ++pos1, ++left_trimmed)
        for (std::string& allele : alleles) allele.erase(0, 1);
}

}  // namespace tessary
