// Writes alignments that arrive almost sorted in coordinate order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "framework/hts_handles.h"

namespace tessary {

/// Holds records back until no later one can precede them. The output is sorted as long as no
/// record lags `window` bases or more behind the furthest one of its contig; a notice tells of one
/// that came too late. A failure to write is fatal.
class SAMOrderedWriter {
public:
    /// The name chooses the format: "-" (standard output) or .sam, .bam, .ubam (uncompressed BAM),
    /// .cram. Any other name, or a file that cannot be created, exits with status 1.
    SAMOrderedWriter(std::string name, int32_t window_bases);

    /// `set_hdr` keeps a copy; `link_hdr` borrows the header, which must last until `close`.
    void set_hdr(const sam_hdr_t* h);
    void link_hdr(sam_hdr_t* h);
    void write_hdr();

    /// Takes the record and leaves `b` null, except with a window of 0: then the record is written
    /// at once and stays the caller's.
    void write(BamRecord& b);

    /// Writes all the records held back, or only those that have left the window.
    void flush(bool all = true);

    /// Writes what is still held back and finishes the file. The destructor, which is for runs
    /// that have failed already, drops those records.
    void close();

    /// Written records are kept for reuse. What the pool gives out still has its old content.
    void store_bam1_into_pool(BamRecord b) { pool.push_back(std::move(b)); }
    BamRecord get_bam1_from_pool();

    const std::string file_name;
    const int32_t window;
    HtsFile fp;  // a CRAM output takes its reference through `hts_set_fai_filename`
    sam_hdr_t* hdr = nullptr;
    bool linked_hdr = false;  // whether `hdr` is borrowed

private:
    void own_header(sam_hdr_t* h);
    void notice_if_late(const bam1_t& b) const;
    void write_now(const bam1_t& b);
    void write_earliest();

    SamHeader owned_hdr;
    std::deque<BamRecord> buffer;  // of one contig; the front is the last to be written
    std::deque<BamRecord> pool;
};

}  // namespace tessary
