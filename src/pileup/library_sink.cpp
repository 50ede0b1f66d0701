/*
 * Feeds a walk over the reads into a droplet library and reports what became of them. `fill` runs
 * the walk with this sink as its receiver, then finishes the library, prunes it and warns if
 * nothing usable is left. add_read also sorts the reads into classes, whose counters report_totals
 * prints.
 */
#include "pileup/library_sink.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

/// What each droplet filter asks, and the most that any droplet has of what it counts. It must be
/// taken before the pruning, which clears the SNPs of the droplets that it prunes.
std::vector<DropletFilterReach> droplet_filter_reach(const sc_dropseq_lib_t& library,
                                                     const DropletMinimums& minimums) {
    const auto highest = [](const auto& counts) {
        return counts.empty() ? 0 : static_cast<int64_t>(*std::ranges::max_element(counts));
    };
    return {{"--min-total", minimums.reads, highest(library.cell_reads), "NUM.READ"},
            {"--min-uniq", minimums.uniq, highest(library.cell_uniq), "NUM.UMIwSNP"},
            {"--min-snp", minimums.snps, highest(library.cell_snps), "NUM.SNP"}};
}

}  // namespace

void LibrarySink::fill(const WalkOptions& options, const WalkRules& rules,
                       const DropletMinimums& minimums) {
    ReadWalk walk(inputs_, options, rules);
    const ReadWalk::Counts counts = walk.run(*this);
    frequencies_.refuse_selection_without_calls(options);
    walk.report_suppressed_warnings();
    report_totals(options, counts);
    inputs_.reads.close();

    library_.finish();
    const std::vector<DropletFilterReach> filters = droplet_filter_reach(library_, minimums);
    notice("Starting to prune out cells with too few reads...");
    const int32_t pruned = library_.prune_cells(minimums);
    notice("Finishing pruning out %d cells with too few reads...", pruned);

    std::string why = walk.why_nothing_was_found(counts);
    // A reason found by the walk takes precedence. `pruned > 0` keeps out a library without
    // droplets, for which 0 == 0 would hold.
    if (why.empty() && judges_droplet_filters_ && pruned > 0 && pruned == library_.nbcs()) {
        // With --min-total 100 and a highest count of 40, that filter alone rejects every droplet,
        // and the advice is in the singular. If each minimum is reached by some droplet, it is
        // their combination that emptied the library, and the advice is in the plural.
        const bool one_is_enough = std::ranges::any_of(filters, [](const DropletFilterReach& f) {
            return f.minimum > 0 && f.minimum > f.highest;
        });
        why = why_no_droplet_kept(pruned, filters) +
              (pruned == 1 ? ". The droplet keeps its row in the droplet file but loses every base"
                           : ". The droplets keep their rows in the droplet file but lose every "
                             "base") +
              "; give " + (one_is_enough ? "a lower minimum" : "lower minimums");
    }
    if (!why.empty()) warning("%s", why.c_str());
    frequencies_.warn_if_no_alt_base(options);
}

std::optional<int32_t> LibrarySink::add_site(sc_snp_t site) {
    // Counting comes first, because of_newest has to refer to this site and not to the one before
    // it.
    frequencies_.count(site);
    return library_.add_snp(site.rid, site.pos, site.ref, site.alt, frequencies_.of_newest());
}

void LibrarySink::add_read(const WalkedRead& read) {
    ++library_.cell_reads[read.droplet];
    // The key is left at 0 only when nothing below uses it: there are no blocks to collect and the
    // loop over the bases is empty.
    const UmiKey umi = blocks_ || !read.bases.empty() ? library_.umi_codec.encode(read.umi) : 0;
    // Stands before the contig test, so that reads on contigs that the VCF lacks still add their
    // blocks.
    if (blocks_) blocks_->add_read(read, umi);
    if (!read.on_vcf_contig) {
        // A read on a contig that the VCF lacks is in no class, but an unmapped one gives no base.
        if (!read.mapped) ++noninformative_;
        return;
    }

    // Sums what the library returns for each base. Two bases that return 1 each make 2, which
    // counts the read as passed and as passed at several SNPs; 1 and 0 count it as passed only; 0
    // and 0 make it redundant.
    int new_umis = 0;
    for (const SiteBase& base : read.bases)
        new_umis += library_.add_read(base.site, read.droplet, umi, base.allele, base.quality);
    library_.close_snps_before(read.first_open_site);

    if (new_umis > 1) ++passed_at_several_snps_;
    if (new_umis > 0)
        ++passed_;
    else if (!read.bases.empty())
        ++redundant_;
    else if (read.covers_site)
        ++base_qc_failed_;
    else
        ++noninformative_;
}

void LibrarySink::report_totals(const WalkOptions& options, const ReadWalk::Counts& counts) const {
    const auto total = [](const char* what, int64_t reads) {
        notice("Total number %s : %" PRId64, what, reads);
    };
    const SAMFilteredReader& reads = inputs_.reads;
    notice("Finished reading %d markers from the VCF file", library_.nsnps());
    total("input reads", reads.n_read);
    // Tests whether there is a value, so a flag of 0 still prints its total.
    if (options.exclude_flag) total("of unmapped or QC-failed reads", counts.excluded_by_flag);
    notice("Total number of read-QC-passed reads : %" PRId64 " ", reads.n_read - reads.n_skipped);
    total("of skipped reads with ignored barcodes", counts.ignored_barcode);
    total("of non-skipped reads with considered barcodes", counts.considered_barcode);
    total("of gapped/noninformative reads", noninformative_);
    total("of base-QC-failed reads", base_qc_failed_);
    total("of redundant reads", redundant_);
    total("of pass-filtered reads", passed_);
    total("of pass-filtered reads overlapping with multiple SNPs", passed_at_several_snps_);
}

}  // namespace tessary
