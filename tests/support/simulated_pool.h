// A whole experiment with a known answer, for tests that run commands from end to end.
#pragma once

#include <string>
#include <vector>

#include "support/support.h"

namespace tessary {

/// Draws pool.bam, sites.vcf.gz, donors.vcf.gz, genes.gtf, barcodes.tsv and truth.tsv into `dir`.
/// The settings are those of bench/pool_settings.h, written as "cells=50". The defaults give ten
/// million reads, so a test sets at least cells, empties, umis, contigs and genes.
void simulate_pool(const TempDir& dir, std::vector<std::string> settings);

}  // namespace tessary
