/*
 * Reads alignment records one at a time, either straight through the file or from one indexed
 * interval after another. The constructor opens and checks the file and settles which way applies;
 * `read` then follows it, opening the next interval whenever the current one runs out.
 * `jump_to_interval` replaces the list of intervals and switches to indexed reading. Each status
 * from htslib goes through `gave_record`, which ends the program on a failure instead of reporting
 * an end.
 */
#include "hts/bam_ordered_reader.h"

#include "framework/Error.h"
#include "hts/hts_utils.h"
#include "hts/reader_support.h"

namespace tessary {
namespace {

constexpr const char* kConstructor = "BAMOrderedReader";

}  // namespace

BAMOrderedReader::BAMOrderedReader(const std::string& name, std::vector<GenomeInterval> wanted,
                                   const std::string& ref_fasta)
    : file_name(name == "+" ? "-" : name),
      fp(hts_open(file_name.c_str(), "r")),
      intervals(std::move(wanted)) {
    if (!fp)
        print_and_exit("[%s:%d %s] Cannot open %s\n", TESSARY_HERE, kConstructor,
                       file_name.c_str());
    format = *hts_get_format(fp.get());
    if (!holds_alignments(*fp))
        print_and_exit("[%s:%d %s] Not a SAM/BAM/CRAM file: %s\n", TESSARY_HERE, kConstructor,
                       file_name.c_str());

    use_reference(fp.get(), ref_fasta);
    hdr.reset(sam_hdr_read(fp.get()));
    if (!hdr)
        print_and_exit("[%s:%d %s] Cannot read the header of %s\n", TESSARY_HERE, kConstructor,
                       file_name.c_str());
    // Through the index, the part that was cut off would merely seem to hold no records.
    if (lacks_end_marker(fp.get())) fail_damaged();

    // A missing index is not an error here: it leaves `random_access` false, and `read` goes
    // through the whole file.
    idx.reset(sam_index_load3(fp.get(), name.c_str(), nullptr,
                              HTS_IDX_SAVE_REMOTE | HTS_IDX_SILENT_FAIL));
    index_loaded = idx != nullptr;
    intervals_present = !intervals.empty();
    random_access = intervals_present && index_loaded;
}

bool BAMOrderedReader::read(bam1_t* b) {
    if (!fp) return false;
    if (!random_access) return gave_record(sam_read1(fp.get(), hdr.get(), b));
    do {
        // `itr` is null before the first interval, so the loop opens that one first. An interval
        // without records leads on to the next instead of ending the read.
        if (itr && gave_record(sam_itr_next(fp.get(), itr.get(), b))) return true;
    } while (initialize_next_interval());
    return false;
}

bool BAMOrderedReader::initialize_next_interval() {
    while (idx && interval_index < intervals.size()) {
        // The index moves on before the query, so an interval that cannot be queried is not tried
        // again.
        intervals[interval_index++].to_string(&region_text);
        itr.reset(sam_itr_querys(idx.get(), hdr.get(), region_text.s));
        if (itr) return true;
    }
    return false;
}

bool BAMOrderedReader::jump_to_interval(const GenomeInterval& interval) {
    if (!idx) return false;
    // Drops what was left of the earlier list, so reading ends after this interval.
    intervals = {interval};
    interval_index = 0;
    intervals_present = random_access = true;
    return initialize_next_interval();
}

void BAMOrderedReader::close() {
    hdr.reset();
    itr.reset();
    idx.reset();
    // Assigning an empty text frees the buffer now instead of at destruction.
    region_text = KString();
    fp.reset();
}

bool BAMOrderedReader::gave_record(int status) const {
    // `itr` is null when the file is read straight through.
    const ReadOutcome outcome = outcome_of(status, fp.get(), itr.get());
    if (outcome == ReadOutcome::kFailure) fail_damaged();
    return outcome == ReadOutcome::kRecord;
}

void BAMOrderedReader::fail_damaged() const {
    print_and_exit("[%s:%d %s] Cannot read %s: the file is truncated or damaged\n", TESSARY_HERE,
                   "read", file_name.c_str());
}

}  // namespace tessary
