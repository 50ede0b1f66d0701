// Counts molecules (UMIs) per droplet for the exons, transcripts and genes that they come from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "expression/count_matrix.h"
#include "expression/gtf.h"
#include "hts/pileup_format.h"

namespace tessary {

/// Whether a block of a UMI counts it for an element that the block overlaps: an exon of a gene on
/// the block's strand.
inline bool counts_for(const gtfElement& hit, const StrandedBlockText& block) {
    return hit.type == kExonType && hit.gene().fwd != block.reverse;
}

/// Whether a UMI of these blocks counts for any exon.
bool reaches_exon(const gtf& annotation, std::span<const StrandedBlockText> blocks);

/// A UMI counts once for every exon that one of its blocks overlaps on the same strand, and once
/// for each of their transcripts. Their genes compete for it: genes whose middles lie in the same
/// bin of a contig share one count, which goes to the smallest gene id.
class UmiCounter {
public:
    /// A gene's bin is (start + end) / (uniq_bin / 2), so `uniq_bin` must not be -1, 0 or 1.
    UmiCounter(const gtf& annotation, int32_t uniq_bin);

    /// Counts one UMI. Any order will do, but droplet by droplet takes the least memory.
    void add(int32_t column, std::span<const StrandedBlockText> blocks);

    /// The exon, gene and transcript matrices, or none if no UMI met an exon. Their rows are the
    /// features with a count, in the order of the annotation file.
    std::vector<CountMatrix> finish() &&;

private:
    struct Tally {
        CountRow row;
        CountEntry latest{};   // not yet in the row, whose far end is seldom in the cache
        int64_t last_umi = 0;  // the last one that reached the feature
    };
    static constexpr int32_t kNoTally = -1;

    Tally& tally_of(const gtfElement& feature);

    /// Marks the feature as reached by the current UMI; false if it already was.
    bool reach(const gtfElement& feature);
    void count(const gtfElement& feature, int32_t column);
    void count_exon(const gtfElement& exon, int32_t column);
    void count_genes(int32_t column);

    const gtf& annotation_;
    int32_t bin_divisor_;
    std::vector<Tally> tallies_;         // of the features reached so far
    std::vector<int32_t> tally_index_;   // by an element's ordinal
    int64_t umi_ = 0;                    // the current one, from 1
    std::vector<const gtfGene*> genes_;  // that it has reached
};

}  // namespace tessary
