/*
 * Copies the fixed columns, INFO entries and FORMAT fields of a record into an operand, as numbers
 * in `token.values` or text in `token.str_value`. INFO and FORMAT loaders first fetch the stored
 * entry through a helper that ends the process if its type disagrees with `token.is_string`, and
 * then apply the subscript in `token.idxs`. FORMAT results are laid out by sample: numbers in
 * blocks of equal width, text with end offsets in `token.text_ends`.
 */
#include "filter/loaders.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "filter/stored_values.h"
#include "framework/Error.h"

namespace tessary {
namespace {

/// Appends those items of a list that a subscript chooses, with commas between them.
class ItemPicker {
public:
    // A picker counts items from its construction on, so each list needs a new one. It keeps a
    // reference to the token, which must outlive it.
    explicit ItemPicker(token_t& token) : token_(token) {}

    void operator()(std::string_view item) {
        // The index advances for rejected items too, since subscripts count positions in the full
        // list: 0 and 2 chosen from "a,b,c" give "a,c".
        if (!token_.idxs.contains(next_index_++)) return;
        if (std::exchange(picked_any_, true)) token_.str_value += ',';
        token_.str_value += item;
    }

private:
    token_t& token_;
    size_t next_index_ = 0;
    bool picked_any_ = false;
};

// Marks the operand as text even when `text` is null, in which case `str_value` is left alone.
void set_text(token_t& token, const char* text) {
    token.is_string = true;
    if (text) token.str_value = text;
}

bool has_type_of(const token_t& token, const StoredValues& stored) {
    return token.is_string ? stored.holds_text() : stored.holds_numbers();
}

/// The operand's INFO entry, which is empty when the record lacks it.
StoredValues info_values(bcf1_t& rec, const token_t& token) {
    const StoredValues stored = StoredValues::of_info(bcf_get_info_id(&rec, token.hdr_id));
    // The size test comes first, so a record without the tag is not mistaken for one of the wrong
    // type.
    if (stored.size > 0 && !has_type_of(token, stored))
        print_and_exit("todo: type %d\n", stored.type);
    return stored;
}

/// Missing when the vector ends before `index`.
double bcf_get_info_value(const StoredValues& stored, size_t index) {
    // A lone value answers for any index.
    if (stored.size == 1) return stored.number(0);
    if (index >= stored.size) return missing_value();
    for (size_t i = 0; i < index; ++i)
        if (is_vector_end(stored.number(i))) return missing_value();
    return stored.number(index);
}

// Leaves `values` without an entry for a missing value, so that the operand counts as having none.
void set_unless_missing(token_t& token, double value) {
    if (!is_missing_value(value)) token.values.push_back(value);
}

/// The operand's FORMAT field; null when the record lacks it.
const bcf_fmt_t* format_field(const filter_t& filter, bcf1_t& rec, const token_t& token) {
    // The loaders walk the token's samples and use the same index into the record's field, so the
    // counts must agree before anything is read.
    check_sample_count(filter, rec, token);
    const bcf_fmt_t* field = token.has_samples() ? bcf_get_fmt_id(&rec, token.hdr_id) : nullptr;
    if (!field || !field->p || field->n <= 0) return nullptr;
    if (!has_type_of(token, StoredValues::of_sample(*field, 0)))
        error("FORMAT/%s at %s is not of the type that the header declares",
              token.field_name.c_str(), filter.locus(rec).c_str());
    return field;
}

// Fills one sample's block in the order of the ranges. Positions 0 and 5 of the values 7,8,9 give
// 7 and then the vector end. A sample with nothing at the chosen positions gets one missing value,
// then padding. `block` must have room for at least one value.
void pick_values(const StoredValues& stored, const IndexList& idxs, std::span<double> block) {
    size_t taken = 0;
    for (const IndexList::Range& range : idxs.ranges)
        for (size_t i = range.first; i <= range.last && i < stored.size; ++i)
            block[taken++] = stored.number(i);
    if (taken == 0) block[taken++] = missing_value();
    std::ranges::fill(block.subspan(taken), vector_end_value());
}

}  // namespace

void filters_set_chrom(filter_t& filter, bcf1_t& rec, token_t& token) {
    set_text(token, bcf_seqname(filter.hdr, &rec));
}

void filters_set_pos(filter_t&, bcf1_t& rec, token_t& token) {
    // BCF positions start at 0 and VCF positions at 1: a stored 99 becomes 100.
    token.values.push_back(static_cast<double>(rec.pos) + 1);
}

void filters_set_id(filter_t&, bcf1_t& rec, token_t& token) { set_text(token, rec.d.id); }

void filters_set_ref_string(filter_t&, bcf1_t& rec, token_t& token) {
    if (rec.n_allele > 0) token.str_value = rec.d.allele[0];
}

void filters_set_alt_string(filter_t&, bcf1_t& rec, token_t& token) {
    // The subscript counts ALT alleles from 0, so item 0 is `allele[1]`.
    ItemPicker pick(token);
    for (int i = 1; i < rec.n_allele; ++i) pick(rec.d.allele[i]);
}

void filters_set_qual(filter_t&, bcf1_t& rec, token_t& token) {
    // htslib marks a missing QUAL with a particular NaN, which has to be recognised by its bits;
    // comparing with == would not find it.
    token.values.push_back(bcf_float_is_missing(rec.qual) ? missing_value() : rec.qual);
}

void filters_set_nalt(filter_t&, bcf1_t& rec, token_t& token) {
    if (rec.n_allele > 0) token.values.push_back(rec.n_allele - 1);
}

void filters_set_type(filter_t&, bcf1_t& rec, token_t& token) {
    const int types = rec.n_allele > 1 ? bcf_get_variant_types(&rec) : VCF_REF;
    // Doubling moves htslib's bits up by one and frees bit 0 for "no variant". A SNP (1) becomes
    // 2, an indel (4) becomes 8, and a site with both becomes 10.
    token.values.push_back(types == VCF_REF ? 1 : 2 * types);
}

void filters_set_ilen(filter_t&, bcf1_t& rec, token_t& token) {
    const auto length = [&](int i) { return static_cast<double>(std::strlen(rec.d.allele[i])); };
    for (int i = 1; i < rec.n_allele; ++i) {
        // REF "A" with ALT "ATG" gives 2, and REF "ATG" with ALT "A" gives -2. One value is pushed
        // per ALT allele, even a missing one, so positions match the alleles.
        const double gain = length(i) - length(0);
        token.values.push_back(gain == 0 ? missing_value() : gain);
    }
}

void filters_set_info_flag(filter_t&, bcf1_t& rec, token_t& token) {
    const bcf_info_t* info = bcf_get_info_id(&rec, token.hdr_id);
    // htslib clears `vptr` when a tag is removed from a record, so an entry alone does not prove
    // that the flag is set.
    token.values.push_back(info && info->vptr ? 1 : 0);
}

void filters_set_info(filter_t&, bcf1_t& rec, token_t& token) {
    const StoredValues stored = info_values(rec, token);
    if (token.is_string)
        token.str_value = stored.text();
    else
        set_unless_missing(token, bcf_get_info_value(stored, 0));
}

void filters_set_info_numbers(filter_t&, bcf1_t& rec, token_t& token) {
    const StoredValues stored = info_values(rec, token);
    // A single missing value is dropped, but the loop below keeps missing values inside a list:
    // all of "3,.,5" yields three values.
    if (token.idxs.is_single())
        return set_unless_missing(token, bcf_get_info_value(stored, token.idxs.subfield));
    for (size_t i = 0; i < stored.size && !is_vector_end(stored.number(i)); ++i)
        if (token.idxs.contains(i)) token.values.push_back(stored.number(i));
}

void filters_set_info_string(filter_t&, bcf1_t& rec, token_t& token) {
    for_each_item(info_values(rec, token).text(), ItemPicker(token));
}

void filters_set_format_numbers(filter_t& filter, bcf1_t& rec, token_t& token) {
    const bcf_fmt_t* field = format_field(filter, rec, token);
    if (!field) return;
    // An explicit list of positions fixes the width; otherwise each sample gets room for all the
    // values that the field stores per sample. Since `n` is above 0, a block is never empty.
    const size_t listed = token.idxs.idxs_selected();
    const size_t width = listed > 0 ? listed : field->n;
    token.make_sample_blocks(width);
    // Blocks of excluded samples stay as make_sample_blocks left them, and still take up room so
    // that sample `s` begins at `s * width`.
    for (size_t sample = 0; sample < token.nsamples(); ++sample)
        if (token.usmpl[sample])
            pick_values(StoredValues::of_sample(*field, sample), token.idxs,
                        std::span(token.values).subspan(sample * width, width));
}

void filters_set_format_string(filter_t& filter, bcf1_t& rec, token_t& token) {
    const bcf_fmt_t* field = format_field(filter, rec, token);
    if (!field) return;
    for (size_t sample = 0; sample < token.nsamples(); ++sample) {
        const size_t begin = token.str_value.size();
        if (token.usmpl[sample])
            for_each_item(StoredValues::of_sample(*field, sample).text(), ItemPicker(token));
        // A sample that is excluded, or for which nothing was picked, reads as ".". With texts
        // "ab", none and "cd" the string is "ab.cd" and the ends are 2, 3 and 5.
        if (token.str_value.size() == begin) token.str_value += '.';
        token.text_ends.push_back(token.str_value.size());
    }
}

void check_sample_count(const filter_t& filter, const bcf1_t& rec, const token_t& token) {
    if (rec.n_sample != token.nsamples())
        error("Incorrect number of FORMAT fields at %s .. %s, %d vs %zu\n",
              filter.locus(rec).c_str(), token.field_name.c_str(), static_cast<int>(rec.n_sample),
              token.nsamples());
}

}  // namespace tessary
