// Lookups in and additions to VCF/BCF headers, and small accessors of variant records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

/// Reads the header of a file that was just opened; null on failure. A VCF (not a BCF) whose name
/// plus ".hdr" is a readable, non-empty file takes its header from there. A VCF's header also gets
/// the contigs that its tabix index lists, after those of its lines; `declared_contigs`, when
/// given, is set to the number of the latter.
BcfHeader bcf_alt_hdr_read(htsFile* file, int32_t* declared_contigs = nullptr);

/// The contigs that a tabix index lists, in its order. The names belong to the index.
std::vector<const char*> tabix_contigs(tbx_t* index);

/// Reads a VCF's records for their contigs alone, and adds those that the header lacks, in the
/// order of the records, as reading them would. Answers how many it added. A CHROM that no contig
/// line can declare is fatal.
int32_t add_contigs_of_records(const char* path, bcf_hdr_t* header);

/// Whether a contig line can declare a contig of that name: htslib ends the name of a line at a
/// comma or an angle bracket, and an empty one is no name at all.
bool can_declare_contig(std::string_view name);

/// Ends the run: a record of `path`, the `record_number`-th from its start, has a CHROM that no
/// contig line can declare, so that its contig cannot be added to the header.
[[noreturn]] void fail_undeclarable_contig(const char* path, int64_t record_number,
                                           std::string_view chrom, std::string_view pos);

/// The name of the record's contig: null for a negative id, fatal for one beyond the header's.
const char* bcf_get_chrom(const bcf_hdr_t* header, const bcf1_t* record);

/// The name of a contig; null when the header has no such id.
const char* contig_name(const bcf_hdr_t* header, int32_t rid);

/// The name of a contig for a message: "*" when the header has no such id.
const char* contig_label(const bcf_hdr_t* header, int32_t rid);

/// "chrom:pos1" of a record, for a message.
std::string position_label(const bcf_hdr_t* header, const bcf1_t* record);

/// Decodes the parts of a record that `which` (BCF_UN_...) names; failure is fatal.
void unpack(bcf1_t* record, int which);

/// Moves the record to a contig and returns its id. A name that the header lacks is fatal.
int32_t bcf_set_chrom(const bcf_hdr_t* header, bcf1_t* record, const char* name);

/// Replaces the decoded ID without marking the record as changed: only VCF output shows it.
void bcf_set_id(bcf1_t* record, const char* id);

/// The index of a sample, -1 when it is absent.
inline int32_t bcf_hdr_sample_index(const bcf_hdr_t* header, const char* name) {
    return bcf_hdr_id2int(header, BCF_DT_SAMPLE, name);
}
inline const char* bcf_hdr_sample_id(const bcf_hdr_t* header, int32_t index) {
    return bcf_hdr_int2id(header, BCF_DT_SAMPLE, index);
}
inline int32_t bcf_hdr_get_n_sample(const bcf_hdr_t* header) { return bcf_hdr_nsamples(header); }

/// The length of each contig by id; -1 where the header gives no number.
std::vector<int32_t> bcf_hdr_seqlen(const bcf_hdr_t* header);

/// Each appends a contig line for every contig of `source`. The caller syncs `destination`.
void bcf_hdr_transfer_contigs(const bcf_hdr_t* source, bcf_hdr_t* destination);
void bam_hdr_transfer_contigs_to_bcf_hdr(const sam_hdr_t* source, bcf_hdr_t* destination);

/// Whether two headers give a tag the same kind of Number and the same Type; warns when they do
/// not. Both must define the tag.
bool same_hrecs(const bcf_hdr_t* destination, const bcf_hrec_t* destination_line,
                const bcf_hdr_t* source, const bcf_hrec_t* source_line);

/// Defines an INFO tag and returns its name. A name that is taken is left as it is, or with
/// `rename` gives way to the first free one of tag_1 to tag_9; "" when those are taken too.
std::string bcf_hdr_append_info_with_backup_naming(bcf_hdr_t* header, const std::string& tag,
                                                   const std::string& number,
                                                   const std::string& type,
                                                   const std::string& description, bool rename);

/// Copies a string FORMAT field of every sample. Returns samples x (field width + 1), or -1 when
/// the header has no such FORMAT tag, -2 when it is no string, -3 when the record lacks it.
int32_t bcf_get_format_string_ro(const bcf_hdr_t* header, bcf1_t* record, const char* tag,
                                 std::vector<std::string>& values);

}  // namespace tessary
