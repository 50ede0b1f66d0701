// Turns a few lines of VCF, SAM or FASTA text into real files. Each function returns the path.
#pragma once

#include <string>

#include "support/support.h"

namespace tessary {

enum class Index { kWithout, kWith };

/// The name's ending chooses the format: .vcf, .vcf.gz (BGZF) or .bcf.
std::string write_variants(const TempDir& dir, const std::string& name, const std::string& vcf,
                           Index index = Index::kWithout);

/// The name's ending chooses the format: .sam, .bam or .cram. A CRAM file is encoded against the
/// FASTA file `reference`, or holds its own bases when there is none.
std::string write_reads(const TempDir& dir, const std::string& name, const std::string& sam,
                        Index index = Index::kWithout, const std::string& reference = "");

/// A FASTA file with its index.
std::string write_fasta(const TempDir& dir, const std::string& name, const std::string& fasta);

}  // namespace tessary
