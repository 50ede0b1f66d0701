// Finds the SNPs of a loaded pileup in the individuals' VCF.
#pragma once

#include <span>
#include <vector>

#include "droplet/genotype_source.h"
#include "droplet/sc_drop_seq.h"

namespace tessary {

/// Reads from the reader's newest record to the end of the VCF, and gives each covered SNP the
/// probabilities of the first record at its position, provided that the alleles agree.
///
/// Contigs are matched by name, with or without a leading "chr", and may come in any order and in
/// several stretches in either file. Within a stretch of SNPs positions must not fall: a SNP that
/// lies before an earlier one matches nothing. The reader must refuse a record that lies before an
/// earlier one of its contig (`RecordOrder::kWithinContigs`), or SNPs would miss their genotypes.
///
/// The VCF leads: each record looks up the SNPs that still wait for one at its position.
class GenotypeMatcher {
public:
    /// Needs the library's SNPs, not yet its bases.
    GenotypeMatcher(sc_dropseq_lib_t& library, BCFFilteredReader& reader, GenotypeSource& source);

    /// Reads on to the first record that matches a SNP and parses it there, so that a VCF that
    /// lacks what the genotype model needs fails before the bases are loaded.
    void check_first_match();

    /// Once the bases are loaded, matches the rest. Fatal when the VCF does not fit the pileup
    /// (see `GenotypeSource::require_genotypes`).
    void attach_genotypes();

private:
    /// Follows a list of sites through the stretches that lie on one contig.
    class Stretch {
    public:
        bool is_on(int32_t rid) const { return rid == rid_; }

        /// Moves on to a site; false when it lies before an earlier one of its stretch.
        bool advance(const sc_snp_t& site) {
            if (is_on(site.rid) && site.pos < highest_pos1_) return false;
            rid_ = site.rid;
            highest_pos1_ = site.pos;
            return true;
        }

    private:
        int32_t rid_ = -1;
        int32_t highest_pos1_ = 0;
    };

    struct Candidate {
        int32_t pos1;
        int32_t snp;
        bool waiting = true;
    };

    std::span<Candidate> candidates_on(const std::string& contig);
    std::span<Candidate> waiting_at(const sc_snp_t& record);
    void offer(const sc_snp_t& record);
    void attach(int32_t snp);
    void report_progress_before(int32_t end);

    sc_dropseq_lib_t& library_;
    BCFFilteredReader& reader_;
    GenotypeSource& source_;

    std::vector<std::vector<Candidate>> candidates_;  // by the pileup's contig, then by position
    int32_t record_rid_ = -1;
    std::span<Candidate> on_contig_;  // of the current record
    int32_t n_reported_ = 0;
};

}  // namespace tessary
