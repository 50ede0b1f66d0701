/*
 * Computes the pileup of each droplet at each SNP it covers, and files it both by droplet and by
 * SNP. Both views point into one table of distinct pileups, which owns them.
 */
#include "deconvolution/droplet_pileups.h"

#include <algorithm>

#include "deconvolution/hypothesis_likelihoods.h"

namespace tessary {

void CoveredSnp::merge_clusters(const Assignment& assignment,
                                std::span<snp_droplet_pileup> clusters) const {
    std::ranges::fill(clusters, snp_droplet_pileup());
    // Unassigned droplets add to no cluster; the other values of `assignment` must be valid
    // indexes of `clusters`.
    for (const auto& [cell, pileup] : droplets)
        if (assignment[cell] != kUnassigned) clusters[assignment[cell]].merge(*pileup);
}

DropletPileups::DropletPileups(const sc_dropseq_lib_t& library)
    : library_(library), by_droplet_(library.nbcs()), index_by_snp_(library.nsnps()) {
    for (int32_t cell = 0; cell < size(); ++cell)
        by_droplet_[cell].reserve(library.cell_snps[cell]);

    for (int32_t snp = 0; snp < library.nsnps(); ++snp) {
        const std::span<const Coverage> pairs = library.snp_umis(snp);
        if (pairs.empty()) continue;
        // A SNP that nobody covers keeps the index 0, so `index_of` means something only for
        // covered ones.
        index_by_snp_[snp] = static_cast<int32_t>(covered_.size());
        covered_.push_back({snp, hardy_weinberg(library.snps[snp].af), {}});
        covered_.back().droplets.reserve(pairs.size());
        for (const Coverage& pair : pairs) {
            const snp_droplet_pileup* pileup = pileup_of(library.umis(pair));
            covered_.back().droplets.push_back({pair.cell, pileup});
            by_droplet_[pair.cell].push_back({snp, pileup});
        }
    }
}

/// Most droplets have one or two UMIs at a SNP, so that millions of them share a few pileups.
const snp_droplet_pileup* DropletPileups::pileup_of(umi_map umis) {
    // The key is a view of the library's own UMI bytes, not a copy, which is why the library must
    // outlive this object. The returned pointers survive later insertions, since rehashing an
    // `unordered_map` does not move its elements.
    const std::string_view bytes(reinterpret_cast<const char*>(umis.data()), umis.size_bytes());
    const auto [entry, is_new] = distinct_.try_emplace(bytes);
    if (is_new) calculate_snp_droplet_pileup(umis, &entry->second, DoubletLikelihoods::kEvenShare);
    return &entry->second;
}

}  // namespace tessary
