// A reference genome in an indexed FASTA file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

/// Fetches upper-case bases, and keeps the books of a circular buffer that is its user's to fill.
/// Failures print a message and end the process with status 1.
class ReferenceSequence {
public:
    /// The buffer holds 2^k bytes. With an empty path there is no index and nothing can be fetched.
    ReferenceSequence(std::string fasta, uint32_t k, uint32_t window);

    void set_reference(std::string fasta);

    /// The contigs, in the order of the index.
    int32_t fetch_nseq() const { return faidx_nseq(index()); }
    std::string fetch_iseq_name(int32_t i) const { return faidx_iseq(index(), i); }
    int32_t fetch_seq_len(const std::string& contig) const {
        return faidx_seq_len(index(), contig.c_str());
    }

    /// A position that the reference does not have is a failure.
    char fetch_base(const std::string& contig, int32_t pos1) const;

    /// The bases from `beg1` to `end1` inclusive. An unknown contig gives a warning and null.
    Malloced<char> fetch_seq(const std::string& contig, int32_t beg1, int32_t end1) const;

    /// The same into `out`. Returns 0, or 1 with `out` unchanged.
    int32_t fetch_seq(const std::string& contig, int32_t beg1, int32_t end1,
                      std::string& out) const;

    char* operator[](int32_t i) { return &seq[i]; }
    uint32_t max_size() const { return buffer_size - 1; }
    uint32_t size() const { return tail >= head ? tail - head : tail + buffer_size - head; }
    bool is_empty() const { return head == tail; }

    /// The buffer index of a 1-based position, which must not precede the head's. An empty buffer
    /// starts at that position.
    uint32_t g2i(uint32_t gpos1);

    void set_debug(int32_t level) { debug = level; }
    void set_tid(uint32_t id) { tid = id; }
    uint32_t get_tid() const { return tid; }
    void set_chrom(std::string contig) { chrom = std::move(contig); }
    std::string get_chrom() const { return chrom; }
    int32_t get_window_size() const { return window_size; }

    std::string ref_fasta_file;
    FastaIndex fai;
    uint32_t buffer_size;
    uint32_t buffer_mask;
    int32_t window_size;
    std::vector<char> seq;
    uint32_t tid = 0;
    uint32_t head = 0;
    uint32_t tail = 0;
    std::string chrom;
    int32_t gbeg1 = 0;  // the position at `head`
    int32_t debug = 0;

private:
    void load(std::string fasta, const char* caller);
    const faidx_t* index() const;
};

}  // namespace tessary
