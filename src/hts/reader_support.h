// What the variant reader and the alignment reader do alike, apart from their record ring.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/hts_handles.h"
#include "hts/genomeLoci.h"

namespace tessary {

/// Adds the loci that reading is limited to: a region, the lines (contig, first, last) of a file,
/// or with both the part of each line that lies in the region. None when both texts are empty.
/// `caller` is the function that the fatal messages name.
void add_targets(genomeLoci& targets, const std::string& region, const std::string& file_name,
                 const char* caller);

/// The contigs that a message shows of a file, to tell how it names them.
constexpr int64_t kContigsShown = 3;

/// "the region chr1:1-100", or "the 3 target regions, the first chr1:1-100", for a message.
std::string targets_text(const genomeLoci& targets);

/// Why an index that knows the targets' contig gave no query for them, for a message.
std::string unqueried_targets_text(const genomeLoci& targets, const std::string& file_name);

/// Whether an input is SAM, BAM or CRAM, and whether VCF or BCF, in a compression that can be read.
bool holds_alignments(const htsFile& file);
bool holds_variants(const htsFile& file);

/// Names the FASTA file against which CRAM records are decoded, unless the name is empty.
void use_reference(htsFile* file, const std::string& fasta);

enum class ReadOutcome { kRecord, kEnd, kFailure };

/// Judges the result of one htslib read, in file order or through an iterator. A line that a
/// failure cut short is no record, and a file that stops without its end marker has not ended.
ReadOutcome outcome_of(int result, htsFile* file, const hts_itr_t* iterator);

/// Whether a progress notice is due after `count` records. An interval of 0 means never.
inline bool progress_due(int64_t count, int32_t interval) {
    return interval != 0 && count % interval == 0;
}

/// Draws whether random thinning drops a record. Nothing is drawn when all are to be kept.
inline bool thinned_out(double keep_fraction) {
    return keep_fraction < 1 && std::rand() + 0.5 > (RAND_MAX + 1.0) * keep_fraction;
}

}  // namespace tessary
