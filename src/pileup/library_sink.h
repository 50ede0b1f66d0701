// Fills a droplet library from a walk.
#pragma once

#include <cstdint>

#include "droplet/sc_drop_seq.h"
#include "pileup/read_walk.h"
#include "pileup/site_frequencies.h"
#include "pileup/umi_blocks.h"

namespace tessary {

/// Makes a SNP of every variant record, with the frequency that the VCF gives. A command that
/// wants more of a record overrides `add_site`.
class LibrarySink : public WalkSink {
public:
    /// `blocks` also receives every read's aligned blocks, unless it is null.
    LibrarySink(WalkInputs& inputs, sc_dropseq_lib_t& library, UmiBlocks* blocks = nullptr)
        : inputs_(inputs), library_(library), blocks_(blocks) {}

    /// Walks the open inputs, reports the totals, and finishes and prunes the library. Warns when
    /// it holds no base in the end, or no site that a base can show the ALT allele of, saying why.
    /// Fatal when the frequencies come from selected individuals without a call at any site.
    void fill(const WalkOptions& options, const WalkRules& rules, const DropletMinimums& minimums);

    std::optional<int32_t> add_site(sc_snp_t site) override;
    int32_t add_droplet(std::string_view barcode) override { return library_.add_cell(barcode); }
    void add_read(const WalkedRead& read) override;

protected:
    WalkInputs& inputs_;
    sc_dropseq_lib_t& library_;
    /// Whether `fill` warns when the droplet minimums prune every droplet. A command that applies
    /// them again later judges them there.
    bool judges_droplet_filters_ = true;

private:
    void report_totals(const WalkOptions& options, const ReadWalk::Counts& counts) const;

    UmiBlocks* blocks_;
    SiteFrequencies frequencies_{inputs_.variants};

    // Reads on the VCF's contigs, by the best that any of their bases did.
    int64_t noninformative_ = 0;
    int64_t base_qc_failed_ = 0;
    int64_t redundant_ = 0;
    int64_t passed_ = 0;
    int64_t passed_at_several_snps_ = 0;
};

}  // namespace tessary
