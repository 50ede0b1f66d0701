// kithra-old's initial clustering: the droplets that have a cluster vote on where another belongs.
// A small jitter from `rand` settles tied votes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "deconvolution/droplet_pairs.h"

namespace tessary {

/// Places each droplet in turn by the votes of those before it.
Assignment place_by_votes(const std::vector<Relations>& relations, std::span<const int32_t> order,
                          int32_t n_clusters);

/// Places every droplet anew by the votes of all the others, in ten passes of random order.
/// With `keep_unassigned` a droplet without a cluster stays without one.
Assignment reassign_by_votes(const std::vector<Relations>& relations, Assignment assignment,
                             int32_t n_clusters, bool keep_unassigned);

}  // namespace tessary
