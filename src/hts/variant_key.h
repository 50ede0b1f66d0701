// What identifies a variant across files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

struct variantKeyS {
    variantKeyS(const bcf_hdr_t* header, bcf1_t* record);

    /// By the contig's leading number (0 without one, so X precedes 1), then by the fields in turn.
    bool operator<(const variantKeyS& other) const;
    bool operator==(const variantKeyS& other) const = default;

    std::string chrom;
    int32_t pos;  // 0-based
    int32_t rlen;
    std::vector<std::string> alleles;  // REF first
};

}  // namespace tessary
