// Reads a SAM, BAM or CRAM file in file order, or interval by interval through its index.
#pragma once

#include <string>
#include <vector>

#include "framework/hts_handles.h"
#include "hts/genome_interval.h"

namespace tessary {

/// An input that cannot be opened, is of another format or is damaged exits with status 1.
class BAMOrderedReader {
public:
    /// The names "-" and "+" are standard input. Without an index the intervals are ignored and
    /// the whole file is read. `ref_fasta`, which may be empty, serves to decode CRAM.
    BAMOrderedReader(const std::string& name, std::vector<GenomeInterval> wanted,
                     const std::string& ref_fasta = {});

    /// False at the end. Intervals are read as listed, so a record comes once for each that it
    /// overlaps; one that cannot be queried, such as on an unknown contig, is passed over.
    bool read(bam1_t* b);

    /// Moves on to the next interval that can be queried; false when there is none.
    bool initialize_next_interval();

    /// From now on reads only this interval, and tells whether it can be queried. Without an index
    /// nothing changes and the result is false.
    bool jump_to_interval(const GenomeInterval& interval);

    /// Releases the file, as the destructor does. Nothing is left to read afterwards.
    void close();

    const std::string file_name;
    htsFormat format{};
    SamHeader hdr;
    bool intervals_present = false;
    bool index_loaded = false;
    bool random_access = false;  // whether reading goes through the index

private:
    bool gave_record(int status) const;
    [[noreturn]] void fail_damaged() const;

    HtsFile fp;
    HtsIndex idx;  // a CRAM index points into its file, so it is released first
    HtsIterator itr;
    KString region_text;  // of the current interval
    std::vector<GenomeInterval> intervals;
    size_t interval_index = 0;  // of the next one to open
};

}  // namespace tessary
