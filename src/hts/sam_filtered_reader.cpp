/*
 * Reads alignments one at a time, either through the whole file or through an index query for each
 * target, and returns those that pass the filter. `init_params` prepares targets, file and header,
 * and `read` then draws records from `fetch`, which moves from one target to the next by itself.
 * The iterator `itr` decides the mode: when it is null, records come in file order and are tested
 * against the targets here. Jumps either read on or replace that iterator. Accepted records go
 * into the inherited ring, while rejected ones only change the counters.
 */
#include "hts/sam_filtered_reader.h"

#include <cinttypes>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/hts_utils.h"
#include "hts/index_check.h"
#include "hts/reader_support.h"

namespace tessary {
namespace {

constexpr const char* kInitParams = "void SAMFilteredReader::init_params()";

}  // namespace

void SAMFilteredReader::init_params() {
    if (sam_file_name.empty())
        error("[%s:%d %s] sam_file_name is empty (give the alignments with --sam)", TESSARY_HERE,
              kInitParams);
    // The targets must be known before the file is opened, because `open_input` chooses its buffer
    // by whether there are any.
    add_targets(target_loci, target_region, target_file_name, kInitParams);
    open_input();

    if (target_loci.empty()) return;
    target_loci.rewind();
    // Targets that the index cannot answer are passed over until one can be queried; only when
    // none can is it fatal. In sequential mode the first call succeeds without touching the index.
    while (!initialize_current_interval())
        if (!target_loci.advance()) fail_unreadable_targets();
}

void SAMFilteredReader::fail_unreadable_targets() const {
    const char* name = sam_file_name.c_str();
    const std::string& contig = target_loci.loci.begin()->chrom;
    // Only the first target is examined for the cause: either the header lacks its contig, or the
    // query itself was at fault.
    const std::string cause =
        sam_hdr_name2tid(hdr.get(), contig.c_str()) < 0
            ? strprintf("%s has no contig %s (its contigs are %s)", name, contig.c_str(),
                        first_names_and_more(sam_hdr_nref(hdr.get()), kContigsShown,
                                             [&](int64_t tid) {
                                                 return sam_hdr_tid2name(hdr.get(),
                                                                         static_cast<int32_t>(tid));
                                             })
                            .c_str())
            : unqueried_targets_text(target_loci, sam_file_name);
    error("[E:%s] no informative interval found in %s of %s: %s", kInitParams,
          targets_text(target_loci).c_str(), name, cause.c_str());
}

void SAMFilteredReader::open_input() {
    const char* name = sam_file_name.c_str();
    fp.reset(hts_open(name, "r"));
    if (!fp) error("[%s:%d %s] Cannot open %s", TESSARY_HERE, kInitParams, name);
    format = fp->format.format;
    if (!holds_alignments(*fp))
        error("[%s:%d %s] File %s is not a SAM/BAM/CRAM file", TESSARY_HERE, kInitParams, name);

    // htslib's own buffer is smaller than a BAM block, which makes two system calls of each.
    constexpr int kBufferBytes = 1 << 17;
    // A BAM block takes at most 64 KiB, so 1 << 17 = 131072 bytes hold two full ones. With targets
    // htslib's own size stays.
    if (format == bam && target_loci.empty())
        hts_set_opt(fp.get(), HTS_OPT_BLOCK_SIZE, kBufferBytes);

    use_reference(fp.get(), ref_file_name);
    hdr.reset(sam_hdr_read(fp.get()));
    if (!hdr) error("[%s:%d %s] Cannot read header from %s", TESSARY_HERE, kInitParams, name);

    // Found now rather than after hours of reading. A pipe shows it only at its end.
    if (lacks_end_marker(fp.get())) {
        warning("%s is truncated: it lacks its end-of-file marker", name);
        fail_reading();
    }
}

bam1_t* SAMFilteredReader::read() {
    if (eof) return nullptr;
    // Tested once per call and before reading, so the first call, with `n_read` at 0, already
    // gives a notice, while a multiple that is passed inside the loop below gives none.
    if (progress_due(n_read, progress_interval)) report_progress();

    bam1_t* record = spare();
    // Each turn decodes into the same spare record, so a rejected read is simply overwritten by
    // the next one.
    while (fetch(record)) {
        ++n_read;
        if (passed_filter(hdr.get(), record) && is_on_target(record)) return accept_spare();
        ++n_skipped;
        const bam1_core_t& core = record->core;
        // The causes are counted independently: a read with a low quality and an excluded flag
        // raises both counters, and one that was thinned out or off target may raise neither.
        n_below_min_mapq += core.qual < min_mapq;
        n_with_excluded_flag += (core.flag & exclude_flag) != 0;
        // The intersection of the flags so far: rejected reads with 0x404 and 0x400 leave 0x400.
        // Without rejected reads it stays 0xFFFF.
        flags_of_all_rejected &= core.flag;
    }
    eof = true;
    return nullptr;
}

void SAMFilteredReader::report_progress() const {
    const bam1_t* newest = cursor();
    if (newest && (newest->core.flag & BAM_FUNMAP))
        notice("Reading %" PRId64 " reads (unmapped) and skipping %" PRId64, n_read, n_skipped);
    else
        notice("Reading %" PRId64 " reads at %s:%" PRId64 " and skipping %" PRId64, n_read,
               contig_label(hdr.get(), newest ? newest->core.tid : -1),
               newest ? newest->core.pos + 1 : 0, n_skipped);
}

/// Decodes the next record of the file or of the targets; false at the end.
bool SAMFilteredReader::fetch(bam1_t* record) {
    // The file is null before `init_params` and after `close`.
    if (!fp) fail_reading();
    for (;;) {
        const int result = itr ? sam_itr_next(fp.get(), itr.get(), record)
                               : sam_read1(fp.get(), hdr.get(), record);
        const ReadOutcome outcome = outcome_of(result, fp.get(), itr.get());
        if (outcome == ReadOutcome::kFailure) fail_reading();
        if (outcome == ReadOutcome::kRecord) break;
        // The end of a query is the end of the input only when no target is left; in file order it
        // is so at once.
        if (!itr || !target_loci.advance()) return false;
        // Stricter than `init_params`: once reading has begun, a target that cannot be queried is
        // fatal rather than passed over, so its reads are not silently lost.
        if (!initialize_current_interval()) fail_reading();
    }
    // Contig ids index the header's names, so one outside its range counts as damage. Only -1, a
    // read without a contig, is let through.
    if (record->core.tid < -1 || record->core.tid >= hdr->n_targets) fail_reading();
    return true;
}

bool SAMFilteredReader::passed_filter(const sam_hdr_t*, const bam1_t* record) const {
    const bam1_core_t& core = (record ? record : cursor())->core;
    // The random draw comes first, so with a fraction below 1 each record tested uses one draw
    // whatever its quality or flags. Reordering the tests would change which reads a given seed
    // keeps.
    return !thinned_out(keep_fraction) && core.qual >= min_mapq && (core.flag & exclude_flag) == 0;
}

bool SAMFilteredReader::is_on_target(const bam1_t* record) const {
    // A query returns only overlapping reads, so the test is needed only in file order.
    if (itr || target_loci.empty()) return true;
    if (record->core.tid < 0) return false;
    // `pos` counts from 0 and `bam_endpos` is the exclusive end, which equals the last position
    // counted from 1. A read at `pos` 99 that spans 50 bases covers 100 to 149.
    return target_loci.overlaps(contig_label(hdr.get(), record->core.tid),
                                clamp_position(record->core.pos + 1),
                                clamp_position(bam_endpos(record)));
}

void SAMFilteredReader::fail_reading() const {
    print_and_exit("[%s:%d %s] Error while reading %s\n", TESSARY_HERE, "read",
                   sam_file_name.c_str());
}

void SAMFilteredReader::close() {
    // The index of a CRAM file refers to the open file.
    itr.reset();
    idx.reset();
    hdr.reset();
    fp.reset();
}

void SAMFilteredReader::set_buffer_size(int32_t buffer_size) {
    resize_ring(buffer_size, "void SAMFilteredReader::set_buffer_size(int32_t)");
}

int32_t SAMFilteredReader::clear_buffer_before(const char* chrom, int32_t pos1) {
    // With nothing buffered there is no newest read to take the position from.
    if (!chrom && n_buffered == 0) return 0;
    const int32_t tid = chrom ? sam_hdr_name2tid(hdr.get(), chrom) : cursor()->core.tid;
    const int64_t keep_from1 = chrom ? pos1 : cursor()->core.pos + 1;
    if (chrom && tid < 0)
        error("[E:%s:%d %s] Cannot find chromosome %s from header", TESSARY_HERE,
              "int32_t SAMFilteredReader::clear_buffer_before(const char*, int32_t)", chrom);
    // Stops at the first read that reaches the position, so shorter ones behind it stay: with
    // reads ending at 150 and 120 and the position 130, none is dropped.
    return drop_oldest_while([&](const bam1_t& record) {
        return record.core.tid != tid || bam_endpos(&record) < keep_from1;
    });
}

bool SAMFilteredReader::load_index(bool warn_only) {
    constexpr const char* kSignature = "bool SAMFilteredReader::load_index(bool)";
    if (idx) return true;
    if (format == cram)
        check_cram_index(sam_file_name, hdr->n_targets);
    else
        check_binning_index(sam_file_name, ".bai");
    idx.reset(sam_index_load(fp.get(), sam_file_name.c_str()));
    if (idx) return true;
    // htslib looks for it beside the file, under the file's name with one of these added.
    const char* name = sam_file_name.c_str();
    const std::string where = strprintf("(%s: the index must stand beside it, as %s%s)", name, name,
                                        format == cram  ? ".crai"
                                        : format == bam ? ".bai or .csi"
                                                        : ".csi");
    if (!warn_only)
        error("[%s:%d %s] Cannot load index %s", TESSARY_HERE, kSignature, where.c_str());
    warning("[%s] Cannot load index %s", kSignature, where.c_str());
    return false;
}

bool SAMFilteredReader::initialize_current_interval() {
    // True without a query, which leaves `itr` null and so keeps `read` in file order.
    if (sequential) return true;
    const auto& target = target_loci.it;
    return target_loci.has_current() && query(target->chrom, target->beg1, target->end0);
}

/// Reading goes on with the reads of a region; after a failure it goes on where it was.
bool SAMFilteredReader::query(const std::string& chrom, int32_t beg1, int32_t end0) {
    load_index(false);
    HtsIterator found(sam_itr_querys(idx.get(), hdr.get(), region_text(chrom, beg1, end0).c_str()));
    if (!found) return false;
    // Replaced only after the query succeeded, so a failed one leaves the old iterator in place.
    // Clearing `eof` lets `read` resume even after the end was reached.
    itr = std::move(found);
    eof = false;
    return true;
}

bool SAMFilteredReader::jump_to(const char* chrom, int32_t pos1) {
    const bam1_core_t from = cursor() ? cursor()->core : bam1_core_t{};
    const int32_t tid = chrom ? sam_hdr_name2tid(hdr.get(), chrom) : from.tid;
    if (!chrom) chrom = contig_label(hdr.get(), tid);

    // Going back is impossible without an index. As `from.pos` counts from 0, a newest read that
    // starts at 101 still allows a jump to 101, but not to 100.
    if (sequential && (tid < from.tid || (tid == from.tid && pos1 <= from.pos)))
        error("[E:%s Cannot go back to jump from %s:%" PRId64 " to %s:%d]",
              "bool SAMFilteredReader::jump_to(const char*, int32_t)",
              contig_label(hdr.get(), from.tid), from.pos + 1, chrom, pos1);
    // With a threshold of 1000 and the newest read at `pos` 99, a jump to 1099 reads on and one to
    // 1100 queries. The default of 0 makes this false for every jump.
    const bool is_near =
        tid == from.tid && from.pos + 1 < pos1 && pos1 - from.pos <= jump_threshold;
    if (sequential || is_near) return read_up_to(tid, pos1);
    return target_loci.empty() ? query(chrom, pos1, kMaxPosition)
                               : jump_within_targets(chrom, pos1);
}

bool SAMFilteredReader::read_up_to(int32_t tid, int32_t pos1) {
    // Comparing contig ids and positions presumes input sorted by coordinate. The reads passed on
    // the way enter the ring like others, and a read on a later contig also ends the search with
    // success.
    while (const bam1_t* record = read())
        if (record->core.tid > tid || (record->core.tid == tid && bam_endpos(record) >= pos1))
            return true;
    return false;
}

bool SAMFilteredReader::jump_within_targets(const char* chrom, int32_t pos1) {
    // Inside a target the query runs from the position to that target's end, so that reads beyond
    // it stay out.
    if (target_loci.moveTo(chrom, pos1)) return query(chrom, pos1, target_loci.it->end0);
    target_loci.it = target_loci.loci.lower_bound({chrom, pos1, pos1});
    return initialize_current_interval();
}

}  // namespace tessary
