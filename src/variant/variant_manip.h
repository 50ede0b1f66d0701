// Checks, normalises and classifies variants, and builds probe sequences for their alleles.
//
// A list of alleles holds REF first and then the ALTs, all starting at the position `pos1`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/hts_handles.h"
#include "variant/variant.h"

namespace tessary {

/// A reference that cannot be loaded, or lacks the place of a variant, exits with status 1. The
/// static functions need none.
class VariantManip {
public:
    VariantManip() = default;
    /// An empty name stands for no reference.
    explicit VariantManip(const std::string& ref_fasta);

    /// Whether REF spells the reference, ignoring case. If not, says so on standard error.
    bool is_ref_consistent(const bcf_hdr_t* h, bcf1_t* v) const;

    /// Whether neither of the two steps below has work to do, ignoring case.
    static bool is_normalized(bcf1_t* v);

    /// The first step of normalising: drops the last base while all alleles share it, and puts the
    /// preceding reference base before them all whenever one runs empty. This moves an insertion
    /// or deletion to the left end of its repeat. Alleles that are all equal stay as they are.
    /// Both steps add to their counters.
    void right_trim_or_left_extend(std::vector<std::string>& alleles, uint32_t& pos1,
                                   const char* chrom, uint32_t& left_extended,
                                   uint32_t& right_trimmed) const;

    /// The second step: drops the first base while all alleles share it and have another.
    static void left_trim(std::vector<std::string>& alleles, uint32_t& pos1,
                          uint32_t& left_trimmed);

    /// Fills `var` from the record and gives its type.
    static int classify_variant(const bcf_hdr_t* h, bcf1_t* v, Variant& var);

    /// Replaces `probes` with each allele between reference flanks that tell it from the others.
    /// `preamble_len` becomes the length of the left flank. No flank passes the contig's ends.
    ///
    /// Around alleles of one length each flank has `probe_len` bases, or as many more as it takes
    /// to hold four different ones. Alleles of several lengths are extended to the right as below;
    /// their left flank ends at `probe_len` bases, at four different ones or with an N.
    void generate_probes(const char* chrom, int pos1, uint32_t,
                         const std::vector<std::string>& alleles, std::vector<std::string>& probes,
                         uint32_t probe_len, int& preamble_len) const;

    /// Extends probes of `length` bases, `distinct_count` of them different, along their alleles
    /// and then the reference after REF. Ends when different alleles have different probes that
    /// are longer than `probe_len` + 2 * `length_spread`. `seeds` is not used.
    void generate_probes(const char* chrom, int pos1, uint32_t probe_len, uint32_t& distinct_count,
                         uint32_t& length, uint32_t length_spread,
                         const std::vector<uint32_t>& seeds,
                         const std::vector<std::string>& alleles,
                         std::vector<std::string>& probes) const;

    FastaIndex fai;
    bool reference_present = false;
};

}  // namespace tessary
