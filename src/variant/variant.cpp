/*
 * Turns a classified record into text: the names of its type, a dump for standard error and the
 * keys of its repeat tract. The two key methods share one format and differ in whether the exact
 * or the fuzzy tract supplies position and bases.
 */
#include "variant/variant.h"

#include <cstdio>
#include <utility>

#include "framework/Error.h"
#include "framework/hts_handles.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// The order here is the order of the names in the text. A bit without an entry adds no name.
constexpr std::pair<int32_t, const char*> kTypeNames[] = {
    {kTypeSnp, "SNP"},         {kTypeMnp, "MNP"},   {kTypeIndel, "INDEL"},
    {kTypeClumped, "CLUMPED"}, {kTypeVntr, "VNTR"}, {kTypeSv, "SV"},
};

std::string key(const std::string& chrom, const RepeatTract& tract) {
    return strprintf("%s:%d:%s", chrom.c_str(), tract.beg1, tract.allele_text().c_str());
}

}  // namespace

void Variant::clear() {
    type = kTypeRef;
    alleles.clear();
    // The fuzzy tract and the longest exact allele length outlive this reset.
    vntr_data.clear();
}

std::string Variant::vtype2string(int type_bits) {
    // No bit is set in this case, so the loop below would give an empty text.
    if (type_bits == kTypeRef) return "REF";
    std::string text;
    for (const auto& [bit, name] : kTypeNames)
        if (type_bits & bit) append(text, text.empty() ? "" : "/", name);
    return text;
}

void Variant::print() const {
    std::fprintf(stderr, "type : %s\nmotif: %s\nrlen : %zu\n", vtype2string(type).c_str(),
                 vntr_data.motif.c_str(), vntr_data.motif.size());
    for (size_t i = 0; i < alleles.size(); ++i) {
        const Allele& allele = alleles[i];
        std::fprintf(stderr,
                     "\tallele: %zu\n\t  type: %s\n\t  diff: %d\n\t  alen: %d\n\t  dlen: %d\n", i,
                     vtype2string(allele.type).c_str(), allele.diff, allele.alen, allele.dlen);
    }
}

void Variant::get_vntr_string(kstring_t* s) const { assign(s, key(chrom, vntr_data.exact)); }

void Variant::get_fuzzy_vntr_string(kstring_t* s) const { assign(s, key(chrom, vntr_data.fuzzy)); }

}  // namespace tessary
