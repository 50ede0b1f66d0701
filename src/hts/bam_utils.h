// What an alignment record says: its base at a reference position, its texts and its ends.
#pragma once

#include <cstdint>
#include <string>

#include "framework/hts_handles.h"

namespace tessary {

/// The bits of `bam_cigar_type`.
constexpr int kConsumesRead = 1, kConsumesReference = 2;

/// The base that a read aligns to one reference position.
struct AlignedBase {
    int32_t offset;   // in the read, 0-based, soft clips counted; -1 when there is no such base
    char base;        // 'N' when there is none
    uint8_t quality;  // as stored: the phred score, or 255 in a read without qualities
};

/// Looks one base up without converting the read. There is none outside the alignment, in a
/// deletion or skipped region, without a CIGAR, and where the CIGAR runs past the stored sequence.
AlignedBase aligned_base_at(const bam1_t* read, int64_t pos0);

/// The same lookup in characters. Unless the base is 'N' for want of one, it also leaves the whole
/// read in `seq` and `qualstr`.
///
///     the position is ...                 rpos     base     qual
///     under an aligned base               offset   letter   phred + 33
///     in a deletion or skipped region     -1       'N'      0
///     outside the alignment               -1       '.'      0
///     anywhere, bases but no CIGAR        0        'N'      0
void bam_get_base_and_qual_and_read_and_qual(const bam1_t* read, uint32_t pos0, char& base,
                                             char& qual, int32_t& rpos, kstring_t* seq,
                                             kstring_t* qualstr);

/// Each replaces `text`: with the bases, the qualities + 33, the CIGAR (empty when there is none).
void bam_get_seq_string(const bam1_t* read, kstring_t* text);
void bam_get_qual_string(const bam1_t* read, kstring_t* text);
void bam_get_cigar_string(const bam1_t* read, kstring_t* text);

/// One letter for each CIGAR position; an insertion before the first M counts as a soft clip.
void bam_get_cigar_expanded_string(const bam1_t* read, kstring_t* text);

/// Both give the last reference position that the alignment covers, 1-based.
int32_t bam_get_end_pos1(const bam1_t* read);
inline int32_t bam_get_clipped_end(const bam1_t* read) { return bam_get_end_pos1(read); }

/// The 0-based start less the leading clips, and the end plus all clips, leading ones included.
int32_t bam_get_unclipped_start(const bam1_t* read);
int32_t bam_get_unclipped_end(const bam1_t* read);

/// The name of a contig for a message: "*" when the header has no such id.
const char* contig_label(const sam_hdr_t* header, int32_t tid);

/// The one sample that the read groups name. Two samples are fatal; none gives a warning and "".
std::string bam_hdr_get_sample_name(sam_hdr_t* header);

/// Describes a record on standard error.
void bam_print(const sam_hdr_t* header, const bam1_t* read);

}  // namespace tessary
