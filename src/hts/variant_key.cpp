/*
 * Copies the contig name and the alleles out of a record into a key that does not depend on it,
 * and puts keys in order.
 */
#include "hts/variant_key.h"

#include <tuple>

#include "hts/genomeLoci.h"
#include "hts/hts_utils.h"

namespace tessary {

variantKeyS::variantKeyS(const bcf_hdr_t* header, bcf1_t* record)
    : pos(clamp_position(record->pos)), rlen(clamp_position(record->rlen)) {
    if (const char* name = bcf_get_chrom(header, record)) chrom = name;
    // `d.allele` is not filled before this call.
    unpack(record, BCF_UN_STR);
    alleles.assign(record->d.allele, record->d.allele + record->n_allele);
}

bool variantKeyS::operator<(const variantKeyS& other) const {
    // As numbers 2 precedes 10, where the names alone would put 10 first. The name then separates
    // contigs of equal number.
    const int32_t number = leading_number(chrom), other_number = leading_number(other.chrom);
    return std::tie(number, chrom, pos, rlen, alleles) <
           std::tie(other_number, other.chrom, other.pos, other.rlen, other.alleles);
}

}  // namespace tessary
