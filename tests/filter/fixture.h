// The records on which the filter language is tested, and a way to state what passes.
#pragma once

#include <string>
#include <vector>

#include "filter/filter.h"
#include "support/genomic_files.h"

namespace tessary {

/// A header with the samples A to D, and the same followed by sites at the positions 1 to 5.
extern const std::string kHeader;
extern const std::string kSites;

/// `kHeader` with the INFO tags AC and AN.
extern const std::string kHeaderWithCounts;

/// A variant file in memory. Blanks in `vcf` stand for tabs.
struct Variants {
    explicit Variants(const std::string& vcf = kSites, const std::string& file_name = "x.vcf");

    /// The positions that pass, as "1 3". When the expression reads FORMAT data each is followed
    /// by the samples that pass: "1:AB 3:D".
    std::string passing(const std::string& expression) const;

    BcfHeader header;
    std::vector<BcfRecord> records;
};

struct Verdict {
    std::string expression;
    std::string passing;
};

/// Checks each verdict on the text form and on the BCF form of the file.
void expect_verdicts(const std::vector<Verdict>& verdicts, const std::string& vcf = kSites);

}  // namespace tessary
