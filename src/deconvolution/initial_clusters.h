// The clusters that the refinement starts from: the user's, or those of kithra's greedy pass.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "deconvolution/cluster_options.h"
#include "deconvolution/droplet_pileups.h"

namespace tessary {

/// The clusters of the --init-cluster file, if there is one. Each line is a barcode and its
/// cluster, negative for none; any other line, or a cluster beyond --nsample, is fatal.
std::optional<Assignment> read_given_clusters(const sc_dropseq_lib_t& library,
                                              const ClusterOptions& options);

/// Returns the given clusters, with a warning if some droplets have none.
Assignment adopt_given_clusters(Assignment given);

/// The droplets by falling `cell_scores`, as far as --frac-init-clust reaches.
std::vector<int32_t> droplets_to_place(const sc_dropseq_lib_t& library,
                                       const ClusterOptions& options);

/// Puts each droplet in turn into the cluster whose members so far it resembles most.
Assignment cluster_greedily(const DropletPileups& droplets, std::span<const int32_t> order,
                            int32_t n_clusters);

/// The clusters' numbers of droplets, each after a blank, for a notice.
std::string counts_text(std::span<const int32_t> counts);

}  // namespace tessary
