// The files that kithra and kithra-old write under the --out prefix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "deconvolution/droplet_pairs.h"
#include "deconvolution/refinement.h"
#include "deconvolution/singlet_scores.h"

namespace tessary {

/// .lmix: each droplet's fit. kithra gives the lead of the singlet, kithra-old that of the doublet.
void write_lmix(const std::string& out, const sc_dropseq_lib_t& library,
                const std::vector<PopulationFit>& fits, Edition edition);

/// .ldist.gz: each of these droplets compared with the ones before it.
void write_ldist(const std::string& out, DropletPairs& pairs, std::span<const int32_t> order);

/// .clust0.samples.gz and .clust0.vcf.gz: the initial clusters and their genotypes.
void write_initial_clusters(const ClusterOptions& options, const DropletPileups& droplets,
                            const Assignment& initial);

/// .clust1.vcf.gz and .clust1.samples.gz: the final clusters' genotypes and the calls.
void write_results(const ClusterOptions& options, const DropletPileups& droplets,
                   const Clustering& clustering);

}  // namespace tessary
