// Tells what kind of change each allele of a record is.

#include <algorithm>
#include <string_view>

#include "hts/hts_utils.h"
#include "variant/variant_manip.h"

namespace tessary {
namespace {

bool is_transition(char a, char b) {
    const auto [low, high] = std::minmax(a, b);
    return (low == 'A' && high == 'G') || (low == 'C' && high == 'T');
}

/// <VNTR> and <STR> name repeat tracts, but <VN3>, with only a number, is structural.
bool names_repeat_tract(std::string_view alt) {
    constexpr size_t kOpeningLength = 3;
    return (alt.starts_with("<VN") || alt.starts_with("<ST")) && alt.ends_with('>') &&
           alt.find_first_not_of("0123456789", kOpeningLength) < alt.size() - 1;
}

/// Drops the bases that both share at their ends, the right end first, but leaves one in each.
void trim_shared(std::string_view& ref, std::string_view& alt) {
    const auto can_shrink = [&] { return ref.size() > 1 && alt.size() > 1; };
    while (can_shrink() && ref.back() == alt.back()) {
        ref.remove_suffix(1);
        alt.remove_suffix(1);
    }
    while (can_shrink() && ref.front() == alt.front()) {
        ref.remove_prefix(1);
        alt.remove_prefix(1);
    }
}

int32_t substitution_type(int differing, int compared) {
    if (differing == 0) return kTypeRef;
    if (differing < compared) return kTypeClumped;
    return differing == 1 ? kTypeSnp : kTypeMnp;
}

Allele compare_sequences(std::string_view ref, std::string_view alt) {
    const int alt_length = static_cast<int>(alt.size());
    const int length_change = alt_length - static_cast<int>(ref.size());
    trim_shared(ref, alt);

    const int compared = static_cast<int>(std::min(ref.size(), alt.size()));
    // The base that an insertion or deletion is anchored to may stand at either of its ends.
    const bool anchored_at_right = compared == 1 && ref.back() == alt.back();
    int transitions = 0, transversions = 0;
    for (int i = 0; i < compared && !anchored_at_right; ++i)
        if (ref[i] != alt[i]) ++(is_transition(ref[i], alt[i]) ? transitions : transversions);

    const int differing = transitions + transversions;
    const int32_t type = substitution_type(differing, compared) | (length_change ? kTypeIndel : 0);
    return {type, differing, alt_length, length_change, compared, transitions, transversions};
}

void add_allele(std::string_view ref, std::string_view alt, Variant& var) {
    if (names_repeat_tract(alt)) {
        var.alleles.emplace_back(kTypeVntr);
    } else if (alt.find('<') != std::string_view::npos) {
        var.alleles.emplace_back(kTypeSv, std::string(alt));
    } else if (alt.find_first_of("[]") != std::string_view::npos) {
        var.alleles.emplace_back(kTypeSv, "<BND>");
    } else if (!alt.starts_with('.') && alt != ref) {
        const Allele& allele = var.alleles.emplace_back(compare_sequences(ref, alt));
        var.is_ins = allele.is_ins;
        var.is_del = allele.is_del;
        var.ts_total += allele.ts_count;
        var.tv_total += allele.tv_count;
    }
}

}  // namespace

int VariantManip::classify_variant(const bcf_hdr_t* h, bcf1_t* v, Variant& var) {
    const std::vector<std::string_view> alleles = alleles_of(v);
    const std::string_view ref = alleles.empty() ? "" : alleles.front();
    const char* chrom = bcf_get_chrom(h, v);
    var.clear();
    var.chrom = chrom ? chrom : "";
    var.rid = v->rid;
    var.beg1 = static_cast<int32_t>(v->pos + 1);
    var.end1 = static_cast<int32_t>(v->pos + std::ssize(ref));
    var.ts_total = var.tv_total = var.is_ins = var.is_del = 0;

    for (size_t i = 1; i < alleles.size(); ++i) add_allele(ref, alleles[i], var);
    for (const Allele& allele : var.alleles) var.type |= allele.type;

    // A record that replaces several bases by as many is an MNP, however few of them differ.
    const bool only_replaces =
        var.type != kTypeRef && !(var.type & (kTypeIndel | kTypeVntr | kTypeSv));
    if (only_replaces && ref.size() > 1) var.type |= kTypeMnp;
    return var.type;
}

}  // namespace tessary
