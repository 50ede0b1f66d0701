// The file layer of the variant reader: the records of one VCF/BCF file, or of a series of chunk
// files, in file order or target by target through the index.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/hts_handles.h"
#include "hts/genomeChunk.h"
#include "hts/genomeLoci.h"
#include "hts/reader_support.h"

namespace tessary {

/// Where a record lies: its contig's id in the header, then its 1-based position.
struct RecordPlace {
    int32_t rid;
    int64_t pos1;
    friend bool operator<(const RecordPlace& a, const RecordPlace& b) {
        return std::pair(a.rid, a.pos1) < std::pair(b.rid, b.pos1);
    }
};

/// A damaged, malformed or truncated file is fatal. Chunk files that do not exist are skipped.
class BCFChunkedReader {
public:
    /// The arguments are those of `genomeChunk::init`; null `loci` means no targets.
    BCFChunkedReader() = default;
    BCFChunkedReader(const char* file, const char* ref, const char* interval, int32_t unit,
                     const genomeLoci* loci) {
        init(file, ref, interval, unit, loci);
    }
    BCFChunkedReader(const char* file, const genomeLoci* loci)
        : BCFChunkedReader(file, nullptr, nullptr, kMaxPosition, loci) {}
    BCFChunkedReader(const char* file, const char* ref, int32_t unit, const genomeLoci* loci)
        : BCFChunkedReader(file, ref, nullptr, unit, loci) {}
    BCFChunkedReader(const char* file, const char* interval, const genomeLoci* loci)
        : BCFChunkedReader(file, nullptr, interval, kMaxPosition, loci) {}

    /// Each opens the first file; the second form keeps the chunks that `chunk` has.
    void init(const char* file, const char* ref, const char* interval, int32_t unit,
              const genomeLoci* loci);
    void init(const genomeLoci* loci);

    /// Decodes the next record; false at the end. The record lies on a contig of `hdr`, has at
    /// least one allele, and its ID and alleles are unpacked.
    bool read(bcf1_t* rec);

    /// Where the next record lies, for far less work than `read`: nothing else of it is decoded.
    /// `scratch` may be overwritten. Nothing at the end.
    std::optional<RecordPlace> read_place(bcf1_t* scratch);

    /// Reading goes on with the records that reach a position; false when it cannot be queried.
    /// Without targets the reading then ends with that contig or chunk.
    bool jump_to(const char* chrom, int32_t pos1);

    /// Opens the current chunk's file, or the next one that exists and in which a target can be
    /// queried. False when none is left.
    bool open_current_file();

    /// Queries the part of the current target that lies in the current chunk; false when there is
    /// none or the index cannot answer.
    bool initialize_current_interval();

    /// Loads the index unless it is loaded, and warns when it cannot. A VCF that is not
    /// BGZF-compressed is fatal.
    bool load_index();

    /// Ends the reading early. Damage that only the file's last checksum shows is still fatal.
    void stop_reading();

    /// Releases the file and its index, and with `free_hdr` the headers of all files read.
    void close(bool free_hdr);

    bcf_hdr_t* get_hdr() const { return hdr; }
    const char* get_seqname(const bcf1_t* rec) const;

    genomeChunk chunk;
    HtsFile cf;
    bcf_hdr_t* hdr = nullptr;  // of the open file; it stays valid when the next one is opened
    HtsIndex idx;              // of a BCF
    TabixIndex tbx;            // of a VCF
    HtsIterator itr;           // null while reading in file order
    htsFormat format{};
    genomeLoci target_loci;  // merged
    KString line;

    /// Goes up when ids looked up in `hdr` may be out of date: at a new file, and when a record
    /// uses a contig or tag that was not declared, which htslib then adds.
    int64_t header_changes = 0;
    /// The contigs that the lines of `hdr` declare. Those that the index or the records added get
    /// ids from here on, whatever their places in the file.
    int32_t declared_contigs = 0;

private:
    bool open_existing_file();
    void read_header();
    [[noreturn]] void fail_unreadable_targets(bool indexed) const;
    [[noreturn]] void fail_without_random_access() const;
    bool query_first_usable_target();
    bool query(const std::string& region);
    bool go_to_next_stretch();
    bool next_file();
    template <class Decode>
    bool next_in_chunk(Decode decode);
    ReadOutcome decode(bcf1_t* rec);
    ReadOutcome next_line();
    ReadOutcome decode_place(bcf1_t* scratch, RecordPlace& place);
    int32_t contig_of_line(std::string_view chrom, bcf1_t* scratch);
    bool parse_line(bcf1_t* rec);
    bool is_sound(bcf1_t* rec) const;
    void report_iterated(const bcf1_t* rec) const;
    bool belongs_to_chunk(int64_t pos0) const;
    [[noreturn]] void fail_reading(const char* reason) const;

    struct KnownHeader {
        BcfHeader header;
        int32_t declared_contigs;
    };
    std::map<std::string, KnownHeader> headers_;  // by file name
    int64_t records_in_file_ = 0;                 // read since the file was opened
    bool any_target_queried_ = false;
    bool finished_ = false;
    std::string line_contig_;  // of the last line whose place was read, and its id
    int32_t line_rid_ = -1;
};

}  // namespace tessary
