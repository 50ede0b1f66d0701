/*
 * Regroups the pileups by SNP, so that one droplet can be compared with many others in a single
 * pass over its own SNPs. `find_relations` asks for the rows one after another and keeps only the
 * decisive results, because each `compare` overwrites the row before it.
 */
#include "deconvolution/droplet_pairs.h"

#include "framework/Error.h"

namespace tessary {
namespace {

constexpr int32_t kSnpsPerNotice = 10000;

}  // namespace

DropletPairs::DropletPairs(const DropletPileups& droplets) : droplets_(droplets) {
    notice("Calculate pairwise genetic distance matrix..");
    const sc_dropseq_lib_t& library = droplets.library();
    for (const CoveredSnp& covered : droplets.covered_snps()) {
        const sc_snp_t& snp = library.snps[covered.snp];
        if (covered.snp % kSnpsPerNotice == 0)
            notice("Processing %d variants at %s:%d..", covered.snp, library.chroms.c_str(snp.rid),
                   snp.pos);
        // Filled in the order of `covered_snps`, so that `index_of` finds a SNP's entries here
        // too.
        std::vector<Entry>& entries = by_covered_snp_.emplace_back();
        entries.reserve(covered.droplets.size());
        for (const auto& [cell, pileup] : covered.droplets)
            entries.push_back({cell, {*pileup, covered.priors}});
    }
}

std::span<const DistanceSum> DropletPairs::compare(int32_t cell, int32_t end) {
    row_.assign(end, DistanceSum());
    for (const auto& [snp, pileup] : droplets_.of_droplet(cell)) {
        const size_t index = droplets_.index_of(snp);
        const ByGenotype priors = droplets_.covered_snps()[index].priors;
        const DistanceSum::Side own(*pileup, priors);
        for (const Entry& other : by_covered_snp_[index]) {
            // The entries are ordered by droplet id, so none after this one can be below `end`.
            if (other.cell >= end) break;
            row_[other.cell].add_snp(own, other.side, priors);
        }
    }
    return row_;
}

std::vector<Relations> find_relations(DropletPairs& pairs, double threshold) {
    std::vector<Relations> relations(pairs.size());
    for (int32_t i = 0; i < pairs.size(); ++i) {
        // Row i stops before i, so each pair is computed once and no droplet meets itself.
        const std::span<const DistanceSum> row = pairs.compare(i, i);
        for (int32_t j = 0; j < i; ++j) {
            const double lead = row[j].total().lead_of_same();
            // With a threshold of 5, a lead of 7 is alike, -7 unlike, and 3 is skipped. With -1, a
            // lead of 0 is above -1 and below 1, hence both.
            const bool alike = lead > threshold, unlike = lead < -threshold;
            if (!alike && !unlike) continue;
            const auto list = !unlike ? &Relations::alike
                              : alike ? &Relations::both
                                      : &Relations::unlike;
            (relations[i].*list).push_back(j);
            (relations[j].*list).push_back(i);
        }
    }
    return relations;
}

}  // namespace tessary
