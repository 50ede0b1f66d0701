// Walks a coordinate-sorted alignment file and a VCF side by side, and tells a sink the droplet,
// UMI, aligned blocks and bases at variant sites of every read that it keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pileup/read_tags.h"
#include "pileup/site_window.h"
#include "pileup/walk_settings.h"
#include "pileup/walk_sink.h"

namespace tessary {

class ReadWalk {
public:
    /// Among the reads that passed the alignment reader's own filters.
    struct Counts {
        int64_t excluded_by_flag = 0;
        int64_t ignored_barcode = 0;
        int64_t considered_barcode = 0;

        // What the reads came to, so that a run that keeps nothing can tell why.
        int64_t without_barcode = 0;  // dropped, for the lack of the tag
        int64_t without_umi = 0;
        int64_t on_vcf_contigs = 0;       // mapped reads on a contig that the VCF has
        int64_t kept_on_vcf_contigs = 0;  // those of them that the walk keeps
        int64_t covering_site = 0;        // kept reads that have a base at a site, passing or not
        int64_t bases_at_sites = 0;
        int64_t bases_below_min_bq = 0;
        int64_t bases_within_min_td = 0;
        int64_t bases_passed = 0;

        // Taken only while no kept read covers a site, for the account of why none does.
        int32_t sites_within_reads = 0;              // of the VCF, between a read's ends
        bool other_barcodes_on_vcf_contigs = false;  // reads that --group-list drops
        bool other_barcodes_reach_a_site = false;
    };

    /// The inputs must be open; without a VCF in the options there are no sites.
    ReadWalk(WalkInputs& inputs, const WalkOptions& options, const WalkRules& rules);

    /// Reads the alignments to their end. With a VCF, input that is out of order is fatal.
    Counts run(WalkSink& sink);

    void report_suppressed_warnings() const { tags_.report_suppressed(); }

    /// Why the walk found nothing to pile up: the first of reads, sites and bases that fell to
    /// none, the options or input that removed them, and the cure. Empty when some are left, or
    /// when the walk has warned already.
    std::string why_nothing_was_found(const Counts& counts) const;

private:
    void visit(const bam1_t* record, WalkSink& sink);
    AlignedBlock find_blocks(const bam1_t* record);
    void check_order(const bam1_t* record);
    void look_up_sites(const bam1_t* record, WalkedRead& read);
    void note_where_no_site_is_covered(const WalkedRead& read, AlignedBlock span, bool kept);

    // The steps of `why_nothing_was_found`, each for the stage that kept nothing.
    std::string why_no_read_passed(const Counts& counts) const;
    std::string why_no_read_kept(const Counts& counts, int64_t passed) const;
    std::string why_no_base_found(const Counts& counts, int64_t passed) const;
    std::string why_no_site_covered(const Counts& counts, int64_t passed) const;

    WalkInputs& inputs_;
    WalkOptions options_;
    WalkRules rules_;
    ReadTags tags_;
    std::optional<SiteWindow> window_;
    Counts counts_;

    int32_t previous_tid_ = -1;
    int64_t previous_pos0_ = 0;
    std::vector<AlignedBlock> blocks_;  // of the current read
    std::vector<SiteBase> bases_;
    int32_t last_site_within_reads_ = -1;  // the highest id counted in `sites_within_reads`
    // While no site is covered: the contigs of kept reads, and their names, which outlive the
    // reads.
    std::vector<int32_t> contigs_of_kept_reads_;
    std::vector<std::string> names_of_kept_contigs_;
};

}  // namespace tessary
