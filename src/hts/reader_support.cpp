/*
 * Turns the region and target file settings into one list of loci, words the messages about those
 * loci, and interprets what htslib reports about an open file. The readers add targets before they
 * open the input, test its format once it is open, and pass the result of each read through
 * `outcome_of`. Nothing is kept here between calls.
 */
#include "hts/reader_support.h"

#include <cinttypes>
#include <optional>

#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "hts/fasta_utils.h"

namespace tessary {

void add_targets(genomeLoci& targets, const std::string& region, const std::string& file_name,
                 const char* caller) {
    std::optional<genomeLocus> limit;
    if (!region.empty()) limit.emplace(region);
    if (file_name.empty()) {
        if (limit) targets.add(*limit);
        return;
    }

    tsv_reader file(file_name);
    while (file.read_line() > 0) {
        if (file.nfields < 3)
            error("[E:%s:%d %s] Less than 3 columns observed in line %" PRId64 " of %s",
                  TESSARY_HERE, caller, file.nlines, file_name.c_str());
        const genomeLocus locus(file.str_field_at(0), clamp_position(file.int_field_at(1)),
                                clamp_position(file.int_field_at(2)));
        // With the limit chr1:100-200, a line chr1 150 300 adds chr1:150-200, and a line chr1 300
        // 400 adds nothing.
        if (!limit)
            targets.add(locus);
        else if (locus.overlaps(*limit))
            targets.add(locus.intersection(*limit));
    }
    // No targets would mean the whole input, of which only the region was asked for.
    if (limit && targets.empty())
        error("No interval of %s overlaps the region %s", file_name.c_str(),
              std::string(limit->shown()).c_str());
}

std::string targets_text(const genomeLoci& targets) {
    // The list must not be empty, since its first locus is read unconditionally.
    const std::string first(targets.loci.begin()->shown());
    if (targets.loci.size() == 1) return "the region " + first;
    return strprintf("the %zu target regions, the first %s", targets.loci.size(), first.c_str());
}

std::string unqueried_targets_text(const genomeLoci& targets, const std::string& file_name) {
    const genomeLocus& first = *targets.loci.begin();
    if (targets.loci.size() == 1 && first.beg1 > first.end0)
        return strprintf("the region %s starts after its end", std::string(first.shown()).c_str());
    return strprintf("the index of %s cannot be queried for %s", file_name.c_str(),
                     targets_text(targets).c_str());
}

bool holds_alignments(const htsFile& file) {
    const htsExactFormat format = file.format.format;
    // The inner parentheses matter: the compression test applies to SAM and BAM, while CRAM is
    // accepted by its format alone.
    return format == cram || ((format == sam || format == bam) && is_decodable(file.format));
}

bool holds_variants(const htsFile& file) {
    return (file.format.format == vcf || file.format.format == bcf) && is_decodable(file.format);
}

void use_reference(htsFile* file, const std::string& fasta) {
    if (fasta.empty()) return;
    if (const auto index = samfaipath(fasta.c_str())) hts_set_fai_filename(file, index->c_str());
}

ReadOutcome outcome_of(int result, htsFile* file, const hts_itr_t* iterator) {
    constexpr int kEndOfInput = -1;
    // htslib returns -1 at the end and lower values for errors, so -1 must fall through to the end
    // marker test.
    if (result < kEndOfInput || read_failed(file)) return ReadOutcome::kFailure;
    if (result >= 0) {
        // The compression is tested first because `fp` is a union, whose `bgzf` member may be read
        // only for a file of that kind.
        const bool cut_between_blocks =
            file->format.compression == bgzf && file->fp.bgzf->no_eof_block;
        return cut_between_blocks ? ReadOutcome::kFailure : ReadOutcome::kRecord;
    }
    // The end of a query says nothing about the end of the file.
    return !iterator && lacks_end_marker(file) ? ReadOutcome::kFailure : ReadOutcome::kEnd;
}

}  // namespace tessary
