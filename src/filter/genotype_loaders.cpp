/*
 * Turns genotypes, or the allele counts in INFO, into operand values. The text loaders share one
 * path: genotypes_for validates the field, then each sample's text is appended to
 * `token.str_value` and its end offset to `token.text_ends`. The count loaders share another:
 * count_alleles fills the scratch vector `filter.tmp_int` with one count per allele, REF first,
 * and the loader derives its value from those counts and their sum. Because `tmp_int` is
 * overwritten for each operand, its contents hold only until the next count.
 */
#include "filter/genotype_loaders.h"

#include <htslib/hts_log.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "filter/loaders.h"
#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

/// What one kind of genotype is called in each of the three classifications.
struct ClassWords {
    // `type4` tells only whether a called genotype has an ALT allele, so 0/1, 1/2 and 1/1 all
    // become "alt" there, while `type2` keeps them apart as "ra", "aA" and "aa".
    std::string_view type2, type3, type4;
};

constexpr ClassWords kMissing{".", ".", "mis"};
constexpr ClassWords kHaploidRef{"r", "hap", "ref"}, kHaploidAlt{"a", "hap", "alt"};
constexpr ClassWords kHomozygousRef{"rr", "hom", "ref"}, kHomozygousAlt{"aa", "hom", "alt"};
constexpr ClassWords kRefAndAlt{"ra", "het", "alt"}, kDifferentAlts{"aA", "het", "alt"};

// A genotype of ploidy 0 gives false, since there is no allele to test; classify checks for that
// case separately.
bool lacks_an_allele(const StoredGenotype& genotype) {
    for (size_t i = 0; i < genotype.ploidy(); ++i)
        if (genotype.allele(i) == StoredGenotype::kNoAllele) return true;
    return false;
}

// One missing allele makes the whole genotype missing, so ./1 is classed like ./. and the later
// tests see only called alleles. For 0/1 both flags are set, which gives "ra"; for 1/2 only
// `is_het` is set, which gives "aA".
const ClassWords& classify(const StoredGenotype& genotype) {
    if (genotype.ploidy() == 0 || lacks_an_allele(genotype)) return kMissing;
    bool has_ref = false, is_het = false;
    for (size_t i = 0; i < genotype.ploidy(); ++i) {
        has_ref |= genotype.allele(i) == 0;
        // Comparing with the first allele is enough at any ploidy: if none differs from it, all
        // are equal.
        is_het |= genotype.allele(i) != genotype.allele(0);
    }
    if (genotype.ploidy() == 1) return has_ref ? kHaploidRef : kHaploidAlt;
    if (is_het) return has_ref ? kRefAndAlt : kDifferentAlts;
    return has_ref ? kHomozygousRef : kHomozygousAlt;
}

// The separator before allele `i` comes from that allele's own phase bit, so the first allele's
// bit is not written. Ploidy 0 becomes a single ".", while a diploid without calls becomes "./.".
void append_genotype(std::string& text, const StoredGenotype& genotype) {
    if (genotype.ploidy() == 0) text += '.';
    for (size_t i = 0; i < genotype.ploidy(); ++i) {
        if (i > 0) text += genotype.is_phased(i) ? '|' : '/';
        if (genotype.allele(i) == StoredGenotype::kNoAllele)
            text += '.';
        else
            append(text, genotype.allele(i));
    }
}

// Null covers a record without samples, without GT, or with an empty GT, so a caller that gets a
// field may read sample 0 from it.
const bcf_fmt_t* genotype_field(const filter_t& filter, bcf1_t& rec) {
    const bcf_fmt_t* field = rec.n_sample > 0 ? bcf_get_fmt(filter.hdr, &rec, "GT") : nullptr;
    return field && field->p && field->n > 0 ? field : nullptr;
}

// Looking at sample 0 suffices because BCF stores one type for the whole field.
void check_genotype_type(const filter_t& filter, const bcf1_t& rec, const bcf_fmt_t& field) {
    if (!StoredValues::of_sample(field, 0).holds_integers())
        error("The GT type is not lineognised: %d at %s\n", field.type, filter.locus(rec).c_str());
}

/// Gives each sample the text that `write` appends for its genotype.
template <class Write>
void set_genotype_texts(const filter_t& filter, bcf1_t& rec, token_t& token, Write write) {
    const bcf_fmt_t* field = genotypes_for(filter, rec, token);
    if (!field) return;
    for (size_t sample = 0; sample < token.nsamples(); ++sample) {
        if (token.usmpl[sample]) write(token.str_value, StoredGenotype(*field, sample));
        // Excluded samples get an end offset too, which keeps `text_ends` parallel to the samples.
        // With texts "0/1", excluded, "1/1" the ends are 3, 3 and 6.
        token.text_ends.push_back(token.str_value.size());
    }
}

// The member pointer is a template argument, so each classification becomes a plain function that
// set_genotype_texts can call like append_genotype.
template <std::string_view ClassWords::*Classification>
void append_class(std::string& text, const StoredGenotype& genotype) {
    text += classify(genotype).*Classification;
}

// Adds to `counts`, which must already hold a zero for each allele of the record. It reads all
// samples of the record, not a token's selection.
void count_genotypes(const filter_t& filter, bcf1_t& rec, std::vector<int>& counts) {
    const bcf_fmt_t* field = genotype_field(filter, rec);
    if (!field) return;
    check_genotype_type(filter, rec, *field);
    for (size_t sample = 0; sample < rec.n_sample; ++sample) {
        const StoredGenotype genotype(*field, sample);
        for (size_t i = 0; i < genotype.ploidy(); ++i) {
            const int allele = genotype.allele(i);
            // This must come before the increment, as it keeps the index within `counts`. A
            // missing allele passes the check and is then skipped.
            check_allele_index(filter, rec, sample, allele);
            if (allele != StoredGenotype::kNoAllele) ++counts[allele];
        }
    }
}

/// Empty unless the record has the INFO tag, with integers.
StoredValues info_integers(const filter_t& filter, bcf1_t& rec, const char* tag) {
    const StoredValues stored = StoredValues::of_info(bcf_get_info(filter.hdr, &rec, tag));
    return stored.holds_integers() ? stored : StoredValues{};
}

/// Leaves `counts` as they are unless `ac` has a number for each ALT allele.
void take_info_counts(const filter_t& filter, const bcf1_t& rec, const StoredValues& ac, int an,
                      std::vector<int>& counts) {
    // `counts` includes REF, so a record with two ALT alleles has three counts and needs two AC
    // values.
    if (ac.size != counts.size() - 1) return;
    // REF has no count of its own in INFO, so it is what remains of AN: AN=10 with AC=3,2 gives
    // the counts 5, 3, 2. The 64-bit type keeps the subtraction from overflowing.
    int64_t ref_count = an;
    for (size_t i = 0; i < ac.size; ++i) {
        // A negative entry, such as the marker of a missing value, makes the counts unknown.
        // Nothing has been written to `counts` yet, so they stay zero.
        if (ac.integer(i) < 0) return;
        ref_count -= ac.integer(i);
    }
    if (ref_count < 0) error("Incorrect AN/AC counts at %s\n", filter.locus(rec).c_str());
    counts[0] = static_cast<int>(ref_count);
    for (size_t i = 0; i < ac.size; ++i) counts[i + 1] = ac.integer(i);
}

/// Counts each allele into `filter.tmp_int` and returns the sum, or 0 when the counts are unknown.
/// bcf_calc_ac would end the process when AC exceeds AN, take the marker of a missing AC for a
/// count, and write outside the counts for a sample that leaves GT out.
double count_alleles(filter_t& filter, bcf1_t& rec) {
    std::vector<int>& counts = filter.tmp_int;
    counts.assign(rec.n_allele, 0);
    if (counts.empty()) return 0;
    const StoredValues ac = info_integers(filter, rec, "AC"), an = info_integers(filter, rec, "AN");
    // INFO is used only when both tags are there and AN is not negative. Once it is chosen,
    // genotypes are not consulted, even if take_info_counts leaves the counts at zero.
    if (ac.size > 0 && an.size > 0 && an.integer(0) >= 0)
        take_info_counts(filter, rec, ac, an.integer(0), counts);
    else
        count_genotypes(filter, rec, counts);
    return std::accumulate(counts.begin(), counts.end(), 0.0);
}

/// Gives the operand `value(AC, AN)` of the ALT allele that it names, or of each.
template <class Value>
void set_from_counts(filter_t& filter, bcf1_t& rec, token_t& token, Value value) {
    const double an = count_alleles(filter, rec);
    // An unknown or zero total leaves the operand without a value, and also keeps the AF and MAF
    // formulas from dividing by zero.
    if (an == 0) return;
    const std::span<const int> alts = std::span(filter.tmp_int).subspan(1);
    if (token.idxs.is_single()) {
        // The subscript counts ALT alleles from 0, as `alts` has REF cut off. An index past the
        // last ALT allele counts as 0 copies.
        const size_t index = token.idxs.subfield;
        token.values.push_back(value(index < alts.size() ? alts[index] : 0, an));
        return;
    }
    for (const int ac : alts) token.values.push_back(value(ac, an));
    // A site with REF alone still gets one value, so AC and AF there are 0 rather than absent.
    if (alts.empty()) token.values.push_back(0);
}

}  // namespace

// The sample count is checked before the type, and only once a field is found, so a record without
// GT passes quietly.
const bcf_fmt_t* genotypes_for(const filter_t& filter, bcf1_t& rec, const token_t& token) {
    const bcf_fmt_t* field = genotype_field(filter, rec);
    if (!field) return nullptr;
    check_sample_count(filter, rec, token);
    // The message is logged first because check_genotype_type then ends the process for the same
    // condition.
    if (token.load == filters_set_genotype_string &&
        !StoredValues::of_sample(*field, 0).holds_integers())
        hts_log_error("Unexpected type %d", field->type);
    check_genotype_type(filter, rec, *field);
    return field;
}

// `n_allele` is a 16-bit field that promotes to a signed int, so kNoAllele (-1) compares as
// smaller and is accepted.
void check_allele_index(const filter_t& filter, const bcf1_t& rec, size_t sample, int allele) {
    if (allele < rec.n_allele) return;
    error("Incorrect allele index at %s, sample %s\n", filter.locus(rec).c_str(),
          std::cmp_less(sample, bcf_hdr_nsamples(filter.hdr)) ? filter.hdr->samples[sample] : "?");
}

void filters_set_genotype_string(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_genotype_texts(filter, rec, token, append_genotype);
}

void filters_set_genotype2(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_genotype_texts(filter, rec, token, append_class<&ClassWords::type2>);
}

void filters_set_genotype3(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_genotype_texts(filter, rec, token, append_class<&ClassWords::type3>);
}

void filters_set_genotype4(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_genotype_texts(filter, rec, token, append_class<&ClassWords::type4>);
}

// Unlike the other count loaders, this one pushes the total even when it is 0.
void filters_set_an(filter_t& filter, bcf1_t& rec, token_t& token) {
    token.values.push_back(count_alleles(filter, rec));
}

void filters_set_ac(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_from_counts(filter, rec, token, [](double ac, double) { return ac; });
}

void filters_set_af(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_from_counts(filter, rec, token, [](double ac, double an) { return ac / an; });
}

// Takes the rarer of this ALT allele and everything else: AC=7 with AN=10 gives 3. At a site with
// several ALT alleles, "everything else" includes the other ALT alleles.
void filters_set_mac(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_from_counts(filter, rec, token, [](double ac, double an) { return std::min(ac, an - ac); });
}

// The same choice as for MAC but as a fraction: 7 of 10 gives 0.3.
void filters_set_maf(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_from_counts(filter, rec, token,
                    [](double ac, double an) { return std::min(ac / an, 1 - ac / an); });
}

void filters_set_nmissing(filter_t& filter, bcf1_t& rec, token_t& token) {
    // Without samples both forms are 0; this also avoids dividing by zero below.
    if (rec.n_sample == 0) return token.values.push_back(0);
    const bcf_fmt_t* field = genotype_field(filter, rec);
    if (!field) return;
    if (field->type != BCF_BT_INT8) error("TODO: the GT fmt_type is not int8\n");

    double missing = 0;
    for (size_t sample = 0; sample < rec.n_sample; ++sample)
        missing += lacks_an_allele(StoredGenotype(*field, sample));
    // One loader serves both keywords and tells them apart by the first letter of the name that
    // use_keyword stored. With one of four samples missing, N_MISSING is 1 and F_MISSING is 0.25.
    token.values.push_back(token.field_name.starts_with('F') ? missing / rec.n_sample : missing);
}

}  // namespace tessary
