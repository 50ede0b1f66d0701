// Writes the genotypes of clusters as a VCF, so that they can be matched with individuals later.
#pragma once

#include <cstdint>
#include <string>

#include "deconvolution/droplet_pileups.h"

namespace tessary {

/// One sample per cluster and one record per covered SNP, compressed in blocks.
void write_cluster_vcf(const std::string& path, const DropletPileups& droplets,
                       const Assignment& members, int32_t n_clusters);

}  // namespace tessary
