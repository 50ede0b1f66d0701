/*
 * Produces the assignment that refinement begins with, by one of two ways. Either the user's file
 * is read and adopted, or `droplets_to_place` picks and orders droplets and `cluster_greedily`
 * places them one by one. In both, droplets left out stay `kUnassigned`.
 */
#include "deconvolution/initial_clusters.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "deconvolution/calling.h"
#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"

namespace tessary {
namespace {

constexpr size_t kDropletsPerNotice = 100;

struct Match {
    int32_t cluster = 0;
    double score = kImpossible;
};

/// An empty cluster scores 0, so a droplet that differs from all the others founds a new one.
Match closest_cluster(const DropletPileups& droplets, int32_t cell,
                      const std::vector<ClusterPileups>& clusters) {
    // Any possible score beats this start, so a droplet gets a cluster even when all the leads are
    // negative. With one cluster at -4 and an empty one at 0, it goes to the empty one.
    Match best;
    for (int32_t c = 0; c < std::ssize(clusters); ++c) {
        const dropD distance = droplets.library().calculate_droplet_clust_distance(
            droplets.of_droplet(cell), clusters[c]);
        if (exceeds(distance.lead_of_same(), best.score)) best = {c, distance.lead_of_same()};
    }
    return best;
}

/// The cluster column, which must be a whole number: "S1" or "1.9" would quietly become 0 or 1.
int64_t cluster_field(const tsv_reader& file) {
    std::string_view text = file.field_at(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    const std::optional<int64_t> cluster = parse_number<int64_t>(text);
    if (!cluster)
        file.fail("The cluster of barcode %s is %s, not a whole number", file.str_field_at(0),
                  file.str_field_at(1));
    return *cluster;
}

}  // namespace

std::optional<Assignment> read_given_clusters(const sc_dropseq_lib_t& library,
                                              const ClusterOptions& options) {
    // No file gives `nullopt`, which differs from a file that assigns no droplet.
    if (options.init_cluster.empty()) return std::nullopt;
    const int32_t n_clusters = options.model.n_clusters;
    Assignment given(library.nbcs(), kUnassigned);
    for (tsv_reader file(options.init_cluster); file.read_line() > 0;) {
        if (file.nfields != 2)
            error("ERROR: Initial clustering file %s has to have 2 columnes",
                  file.filename.c_str());
        const int64_t cluster = cluster_field(file);
        if (cluster >= n_clusters)
            error(
                "ERROR: --nsample %d parameter was set. The cluster ID must be between 0 to %d, or "
                "use negative values to not assign initial cluster (not implemented yet)",
                n_clusters, n_clusters - 1);
        const int32_t cell = library.bc2id(file.field_at(0));
        // Negative clusters and barcodes that the library lacks are passed over. If a barcode
        // comes twice, the later cluster wins, but a later negative one does not clear the
        // earlier.
        if (cluster >= 0 && cell != TextTable::kAbsent) given[cell] = static_cast<int32_t>(cluster);
    }
    return given;
}

Assignment adopt_given_clusters(Assignment given) {
    // Only a warning, because refinement calls the unassigned droplets too; they just do not help
    // to learn the first genotypes.
    const size_t missing = std::ranges::count(given, kUnassigned);
    if (missing > 0)
        warning("WARNING: %zu of %zu droplets do not have initial cluster assignment", missing,
                given.size());
    return given;
}

std::vector<int32_t> droplets_to_place(const sc_dropseq_lib_t& library,
                                       const ClusterOptions& options) {
    std::vector<int32_t> order(library.nbcs());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, sc_drop_comp_t{&library});
    // The highest rank to keep, counted from 0. Of 10 droplets at a fraction of 0.5 the limit is
    // 5, so ranks 0 to 5, six droplets, remain. A fraction of 0 still leaves one.
    const double last_rank = library.nbcs() * options.frac_init_clust;
    while (!order.empty() && static_cast<double>(order.size() - 1) > last_rank) order.pop_back();
    return order;
}

Assignment cluster_greedily(const DropletPileups& droplets, std::span<const int32_t> order,
                            int32_t n_clusters) {
    // Droplets that are not in `order` keep this value.
    Assignment assignment(droplets.size(), kUnassigned);
    // `n_clusters` must be at least 1, because a match falls back on cluster 0.
    std::vector<ClusterPileups> clusters(n_clusters);
    std::vector<int32_t> counts(n_clusters);
    double score_sum = 0;
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const int32_t cell = order[rank];
        const Match match = closest_cluster(droplets, cell, clusters);
        // A placement is final within this pass, so the result depends on `order`: early droplets
        // shape the clusters that later ones are compared with. The merge has to follow the match,
        // or the droplet would be compared with itself.
        assignment[cell] = match.cluster;
        for (const auto& [snp, pileup] : droplets.of_droplet(cell))
            clusters[match.cluster][snp].merge(*pileup);

        ++counts[match.cluster];
        score_sum += match.score;
        // Ranks 0, 100, 200 and so on report, as 1, 101 and 201 droplets.
        if (rank % kDropletsPerNotice == 0)
            notice("Processing %zu droplets. Avg maxScore = %.5lg. Cluster counts:%s", rank + 1,
                   score_sum / static_cast<double>(rank + 1), counts_text(counts).c_str());
    }
    return assignment;
}

std::string counts_text(std::span<const int32_t> counts) {
    std::string text;
    for (const int32_t count : counts) append(text, ' ', count);
    return text;
}

}  // namespace tessary
