// Improves clusters by turns: calls every droplet against the clusters' genotypes, then rebuilds
// the clusters from the droplets that were called singlets.
#pragma once

#include <vector>

#include "deconvolution/calling.h"
#include "deconvolution/cluster_options.h"
#include "deconvolution/droplet_pileups.h"

namespace tessary {

struct Clustering {
    std::vector<DropletCall> calls;  // by droplet id
    Assignment singlets;             // the clusters' members according to those calls
};

/// Makes ten iterations. kithra stops early once nothing changes; kithra-old does not, and applies
/// the genotype error in the last iteration only.
Clustering refine(const DropletPileups& droplets, const Assignment& initial,
                  const ClusterModel& model, Edition edition);

}  // namespace tessary
