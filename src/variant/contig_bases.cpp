/*
 * Hands out the bases of one contig. Both public reads go through `fetch`, which checks the bounds
 * and reports failure as an empty optional; they turn that into a fatal message, so callers need
 * no error path.
 */
#include "variant/contig_bases.h"

#include <algorithm>
#include <cinttypes>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {

// Length 0 makes `contains` refuse all positions, so a null index or name is not read from.
ContigBases::ContigBases(const faidx_t* fai, const char* chrom, const char* caller)
    : fai_(fai),
      chrom_(chrom),
      caller_(caller),
      length_(fai && chrom ? faidx_seq_len(fai, chrom) : 0) {}

char ContigBases::base(int64_t pos0) const {
    if (const auto bases = fetch(pos0, pos0)) return bases->front();
    print_and_exit("[%s:%d %s] failure to extract base from fasta file: %s:%" PRId64 "\n",
                   TESSARY_HERE, caller_, or_null(chrom_), pos0);
}

std::string ContigBases::stretch(int64_t beg0, int64_t last0) const {
    if (const auto bases = fetch(beg0, last0)) return *bases;
    print_and_exit("[%s:%d %s] failure to extract base from fasta file: %s:%" PRId64 "-%" PRId64
                   "\n",
                   TESSARY_HERE, caller_, or_null(chrom_), beg0, last0);
}

std::optional<std::string> ContigBases::fetch(int64_t beg0, int64_t last0) const {
    if (!contains(beg0)) return std::nullopt;
    // Has to precede the count check: on a contig of 10 bases, 8 to 12 becomes 8 to 9, and 2 bases
    // are then a full answer.
    last0 = std::min(last0, length_ - 1);
    int32_t count = 0;
    const auto bases = faidx_fetch_uc_seq(fai_, chrom_, beg0, last0, &count);
    if (!bases || count != last0 - beg0 + 1) return std::nullopt;
    return std::string(bases.get(), count);
}

}  // namespace tessary
