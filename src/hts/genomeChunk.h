// The files of an input that is split by contig, or by contig and position, and named by a pattern
// such as "calls.-_CHR_-.-_BEG_-.-_END_-.bcf".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hts/genomeLoci.h"

namespace tessary {

/// The chunks in genomic order, one of them current. A plain name is one file and has no chunks.
class genomeChunk {
public:
    static constexpr const char* kChromPlaceholder = "-_CHR_-";
    static constexpr const char* kBegPlaceholder = "-_BEG_-";
    static constexpr const char* kEndPlaceholder = "-_END_-";

    enum class Placeholder { kChrom = 1, kBeg, kEnd };

    struct Jump {
        bool found;    // the position lies in a chunk, or there are no chunks
        bool changed;  // that chunk was not the current one
    };

    /// Takes the chunks from the lines (contig, first, last) of `interval`, or else cuts the
    /// contigs of the FASTA file `ref` into pieces of `chunk_unit` bases, and keeps those that
    /// overlap `targets`. Each pointer but `pattern` may be null. A pattern without any chunk is
    /// fatal.
    void init(const char* pattern, const char* ref, const char* interval, int32_t chunk_unit,
              const genomeLoci* targets);

    /// Each makes `file_name` that of a chunk: the current, the first, the next (false if none).
    void setFileName();
    void setFirstFileName();
    bool setNextFileName();

    /// Makes the chunk that holds a position current. A miss changes nothing.
    Jump jumpTo(const char* chrom, int32_t pos1);

    /// The current chunk; null when there is none.
    const genomeLocus* current() const {
        return chunk_loci.has_current() ? &*chunk_loci.it : nullptr;
    }

    bool chrom_placeholder = false;
    bool position_bounded = false;  // a contig of the reference was cut
    bool interval_based = false;
    bool exhausted = false;  // `setNextFileName` ran past the last chunk
    int32_t unit = kMaxPosition;
    genomeLoci chunk_loci;
    std::string file_name;
    std::vector<Placeholder> v_types;      // in the order of the pattern
    std::vector<std::string> name_pieces;  // the texts around them: one more than `v_types`

private:
    void split_pattern(const std::string& pattern);
    bool has(Placeholder type) const;
    void add_intervals(const char* interval, const genomeLoci* targets);
    void add_contigs(const char* ref, const genomeLoci* targets);
    void add_chunk(const std::string& chrom, int32_t beg1, int32_t end0, const genomeLoci* targets);
};

}  // namespace tessary
