// The inputs of a deconvolution, from a few rows of text in which blanks stand for tabs.
#pragma once

#include <string>

#include "support/support.h"

namespace tessary {

/// Writes p.cel.gz, p.var.gz and p.plp.gz with their headers, and returns their prefix.
inline std::string write_pileup(const TempDir& dir, const std::string& droplets,
                                const std::string& snps, const std::string& bases) {
    dir.write_gzip("p.cel.gz",
                   tabs("#DROPLET_ID BARCODE NUM.READ NUM.UMI NUM.UMIwSNP NUM.SNP\n" + droplets));
    dir.write_gzip("p.var.gz", tabs("#SNP_ID CHROM POS REF ALT AF\n" + snps));
    dir.write_gzip("p.plp.gz", tabs("#DROPLET_ID SNP_ID ALLELES BASEQS\n" + bases));
    return dir.path("p");
}

/// Writes donors.vcf, whose records may use GT, GP and the INFO key R2, and returns its path.
inline std::string write_donors(const TempDir& dir, const std::string& samples,
                                const std::string& records,
                                const std::string& contig_lines = "##contig=<ID=1>\n") {
    return dir.write("donors.vcf",
                     tabs("##fileformat=VCFv4.2\n" + contig_lines +
                          "##INFO=<ID=R2,Number=.,Type=Float,Description=\"\">\n"
                          "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"\">\n"
                          "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"\">\n"
                          "#CHROM POS ID REF ALT QUAL FILTER INFO" +
                          (samples.empty() ? "" : " FORMAT " + samples) + "\n" + records));
}

}  // namespace tessary
