// Each loader fills an operand from the current record. Where the record has no value, the operand
// is left without one.
#pragma once

#include "filter/token.h"

namespace tessary {

// The fixed columns.
void filters_set_chrom(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_pos(filter_t& filter, bcf1_t& rec, token_t& token);  // 1-based
void filters_set_id(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_ref_string(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_alt_string(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_qual(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_nalt(filter_t& filter, bcf1_t& rec, token_t& token);

/// One bit for each class of variant among the alleles, and 1 when there is no variant.
void filters_set_type(filter_t& filter, bcf1_t& rec, token_t& token);

/// For each ALT allele, how much longer than REF it is; missing where they are equally long.
void filters_set_ilen(filter_t& filter, bcf1_t& rec, token_t& token);

// INFO tags: a flag as 0 or 1, a tag of Number 1, and the chosen values of any other.
void filters_set_info_flag(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_info(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_info_numbers(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_info_string(filter_t& filter, bcf1_t& rec, token_t& token);

// FORMAT tags: the chosen values of the chosen samples.
void filters_set_format_numbers(filter_t& filter, bcf1_t& rec, token_t& token);
void filters_set_format_string(filter_t& filter, bcf1_t& rec, token_t& token);

/// Ends in a fatal error unless the record has as many samples as the FORMAT operand.
void check_sample_count(const filter_t& filter, const bcf1_t& rec, const token_t& token);

}  // namespace tessary
