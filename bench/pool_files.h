// Writes a simulated pool as the files that a real experiment gives. Every failure is fatal.
#pragma once

#include <string>

#include "bench/pool.h"

namespace tessary {

/// Each writes an indexed VCF: the sites with their frequencies, or also with the donors' GT and
/// GP.
void write_sites_vcf(const std::string& path, const Pool& pool);
void write_donors_vcf(const std::string& path, const Pool& pool);

/// The genes as GTF. Each has a full transcript and one that lacks the first exon.
void write_genes_gtf(const std::string& path, const Pool& pool);

/// Each lists the droplets that hold cells: the barcode alone, or followed by the two donors.
void write_cell_barcodes(const std::string& path, const Pool& pool);
void write_truth(const std::string& path, const Pool& pool);

/// The reads as an indexed BAM file. Qualities, sequencing errors, names and flags are drawn here.
void write_pool_bam(const std::string& path, const Pool& pool, Random& random);

}  // namespace tessary
