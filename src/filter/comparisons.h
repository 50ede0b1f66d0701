// Comparisons of numbers and texts. Operands with several values pass when any pair of them does.
#pragma once

#include "filter/token.h"

namespace tessary {

/// Sets `site_pass` and `sample_pass` of the operator `result`, which has its operands' samples.
/// Operands that cannot be compared are fatal.
void compare_operands(filter_t& filter, const bcf1_t& rec, const token_t& a, const token_t& b,
                      token_t& result);

/// The whole ID column against a text or an @file.
bool filters_cmp_id(filter_t& filter, const bcf1_t& rec, TokenKind op, const token_t& own,
                    const token_t& other);

/// Whether the FILTER column holds the name.
bool filters_cmp_filter(filter_t& filter, const bcf1_t& rec, TokenKind op, const token_t& own,
                        const token_t& other);

/// TYPE~"snp": whether the class is among those of the record.
bool filters_cmp_bit_and(filter_t& filter, const bcf1_t& rec, TokenKind op, const token_t& own,
                         const token_t& other);

}  // namespace tessary
