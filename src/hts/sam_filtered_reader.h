// The source of aligned reads: a SAM, BAM or CRAM file, whole or by region, through a filter.
#pragma once

#include <cstdint>
#include <string>

#include "framework/hts_handles.h"
#include "hts/genomeLoci.h"
#include "hts/record_ring.h"

namespace tessary {

/// Assign the settings, call `init_params` once, then `read` until it returns null. A damaged or
/// truncated input prints "Error while reading" and ends the process with status 1.
class SAMFilteredReader : public RecordRing<BamRecord, bam_init1> {
public:
    SAMFilteredReader() { set_buffer_size(1); }

    /// Opens the input and reads its header; with targets it also loads the index.
    void init_params();

    /// The next read that passes the filter, or null at the end. It stays the reader's, and valid
    /// while the ring holds it. Its contig id is -1 or one of the header's. Each target is queried
    /// on its own, so a read that overlaps two of them comes twice.
    bam1_t* read();

    /// Releases the input, its header and its index.
    void close();

    /// The number of reads that the ring holds; 0 lets it grow without limit.
    void set_buffer_size(int32_t buffer_size);

    /// Drops the buffered reads that come before the first one on `chrom` to reach `pos1`, and
    /// returns how many. A null `chrom` means the start of the newest read.
    int32_t clear_buffer_before(const char* chrom, int32_t pos1);

    /// The filter that `read` applies; a null read means the newest one.
    bool passed_filter(const sam_hdr_t* header = nullptr, const bam1_t* record = nullptr) const;

    /// Moves to the reads that reach a position; a null `chrom` means the newest read's contig.
    /// When it gets there by reading on (see `jump_threshold` and `sequential`), the first such
    /// read is the newest one; otherwise it is the next. Between targets it moves to the next one.
    bool jump_to(const char* chrom, int32_t pos1);

    /// Loads the index unless it is loaded. Failure is fatal, or a warning with `warn_only`.
    bool load_index(bool warn_only);

    /// Queries the current target; false when the index cannot answer.
    bool initialize_current_interval();

    // Settings.
    std::string sam_file_name;
    std::string ref_file_name;     // FASTA file for decoding CRAM
    std::string target_region;     // chrom:beg-end
    std::string target_file_name;  // contig, first and last position on each line
    int32_t exclude_flag = 0;      // reads with any of these FLAG bits are rejected
    int32_t min_mapq = 0;
    double keep_fraction = 1.0;           // below 1, the chance that a read is kept
    int32_t progress_interval = 1000000;  // reads between notices; 0 for none
    int32_t jump_threshold = 0;           // the longest jump that is made by reading on
    bool sequential = false;              // test each read against the targets; needs no index

    // State.
    int64_t n_read = 0;     // taken from the file, accepted or not
    int64_t n_skipped = 0;  // rejected
    // Of the rejected reads, each by itself, so that a run that keeps none can tell why.
    int64_t n_below_min_mapq = 0;
    int64_t n_with_excluded_flag = 0;
    uint16_t flags_of_all_rejected = 0xFFFF;  // the FLAG bits that every rejected read has
    bool eof = false;
    genomeLoci target_loci;
    HtsFile fp;
    SamHeader hdr;
    HtsIndex idx;
    HtsIterator itr;  // null while reading in file order
    htsExactFormat format = unknown_format;

private:
    void open_input();
    [[noreturn]] void fail_unreadable_targets() const;
    void report_progress() const;
    bool fetch(bam1_t* record);
    bool is_on_target(const bam1_t* record) const;
    bool query(const std::string& chrom, int32_t beg1, int32_t end0);
    bool read_up_to(int32_t tid, int32_t pos1);
    bool jump_within_targets(const char* chrom, int32_t pos1);
    [[noreturn]] void fail_reading() const;
};

}  // namespace tessary
