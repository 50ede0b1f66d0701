/*
 * Writes alignments in order of position, provided that no record comes later than the window
 * allows. `write` inserts each record into a buffer whose front has the furthest position and
 * whose back has the earliest, and `flush` writes from the back what the window has passed.
 * Written records go to a pool, from which `get_bam1_from_pool` hands them out again. The header
 * must be set and written before the first record, and `close` must come last to empty the buffer.
 */
#include "hts/sam_ordered_writer.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

const char* mode_of(const std::string& name) {
    if (name == "-" || str_ends_with(name, ".sam")) return "w";
    if (str_ends_with(name, ".bam")) return "wb";
    // Stored blocks: with "wbu", which has no blocks at all, htslib 1.16 crashes on the header.
    if (str_ends_with(name, ".ubam")) return "wb0";
    if (str_ends_with(name, ".cram")) return "wc";
    print_and_exit("[%s:%d %s] Not a SAM/BAM file: %s\n", TESSARY_HERE, "SAMOrderedWriter",
                   name.c_str());
}

}  // namespace

// The mode is chosen from `file_name`, so that member has to be initialised before `fp`.
SAMOrderedWriter::SAMOrderedWriter(std::string name, int32_t window_bases)
    : file_name(std::move(name)),
      window(window_bases),
      fp(hts_open(file_name.c_str(), mode_of(file_name))) {
    if (!fp)
        print_and_exit("[%s:%d %s] Cannot open SAM/BAM file for writing: %s\n", TESSARY_HERE,
                       "SAMOrderedWriter", file_name.c_str());
    own_header(sam_hdr_init());
}

void SAMOrderedWriter::set_hdr(const sam_hdr_t* h) { own_header(sam_hdr_dup(h)); }

// The header is borrowed: it must outlive the writing, and `close` does not free it.
void SAMOrderedWriter::link_hdr(sam_hdr_t* h) {
    owned_hdr.reset();
    hdr = h;
    linked_hdr = true;
}

void SAMOrderedWriter::write_hdr() {
    if (!fp || sam_hdr_write(fp.get(), hdr) != 0)
        error("[E:%s:%d %s] Cannot write the header file", TESSARY_HERE, "write_hdr");
}

// Without a window the record stays with the caller. Otherwise it is moved out of `b`, and the
// caller needs another before reading on.
void SAMOrderedWriter::write(BamRecord& b) {
    if (window == 0) {
        write_now(*b);
        return;
    }
    // Positions compare only within one contig, so the buffer never mixes two.
    if (!buffer.empty() && buffer.front()->core.tid != b->core.tid) flush(true);

    // An equal position also ends the search, so the new record goes in front of the held one and
    // is written after it: ties keep their input order.
    const auto place = std::ranges::find_if(
        buffer, [&](const BamRecord& held) { return held->core.pos <= b->core.pos; });
    if (!buffer.empty() && place == buffer.end()) notice_if_late(*b);
    buffer.insert(place, std::move(b));
    flush(false);
}

void SAMOrderedWriter::flush(bool all) {
    if (all) {
        while (!buffer.empty()) write_earliest();
    } else if (!buffer.empty()) {
        // With a window of 100 and the front at `pos` 1000 the limit is 901, so a record at 900 is
        // written and one at 901 stays. The size test keeps the front record even at `pos` 0,
        // which lies below the lowest limit of 1.
        const hts_pos_t window_beg0 = std::max<hts_pos_t>(buffer.front()->core.pos - window + 1, 1);
        while (buffer.size() > 1 && buffer.back()->core.pos < window_beg0) write_earliest();
    }
}

void SAMOrderedWriter::close() {
    flush(true);
    // Closing by hand rather than through the handle exposes the result, since the last blocks may
    // fail to be written only here. A second call finds no file and does nothing.
    if (fp && hts_close(fp.release()) != 0)
        error("[E:%s:%d %s] Cannot finish writing %s: %s", TESSARY_HERE, "close", file_name.c_str(),
              std::strerror(errno));
    owned_hdr.reset();
    hdr = nullptr;
    pool.clear();
}

BamRecord SAMOrderedWriter::get_bam1_from_pool() {
    if (pool.empty()) return BamRecord(allocated(bam_init1()));
    BamRecord b = std::move(pool.front());
    pool.pop_front();
    return b;
}

void SAMOrderedWriter::own_header(sam_hdr_t* h) {
    owned_hdr.reset(allocated(h));
    hdr = h;
    linked_hdr = false;
}

void SAMOrderedWriter::notice_if_late(const bam1_t& b) const {
    const hts_pos_t pos1 = b.core.pos + 1, furthest1 = buffer.front()->core.pos + 1;
    // With a window of 100 and the furthest start at 1000, a record at 850 lies before 900 and the
    // notice suggests 1000 - 850 + 1 = 151. The record is still written.
    const hts_pos_t earliest_safe1 = std::max<hts_pos_t>(furthest1 - window, 1);
    if (pos1 >= earliest_safe1) return;
    notice("[%s:%d %s] Might not be sorted for window size %d at current record %s:%" PRId64
           " < %" PRId64 " (%" PRId64
           " [last record] - %d), please increase window size to at least %" PRId64 ".\n",
           TESSARY_HERE, "write", window, or_null(sam_hdr_tid2name(hdr, b.core.tid)), pos1,
           earliest_safe1, furthest1, window, furthest1 - pos1 + 1);
}

void SAMOrderedWriter::write_now(const bam1_t& b) {
    if (!fp || sam_write1(fp.get(), hdr, &b) < 0)
        error("[E:%s:%d %s] Cannot write the record", TESSARY_HERE, "write");
}

void SAMOrderedWriter::write_earliest() {
    // Written first, because the next step gives the record away.
    write_now(*buffer.back());
    store_bam1_into_pool(std::move(buffer.back()));
    buffer.pop_back();
}

}  // namespace tessary
