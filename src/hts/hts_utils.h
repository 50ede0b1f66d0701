// The front door to the free functions around htslib's records, headers and files.
#pragma once

#include <cstring>
#include <string_view>

#include "hts/bam_utils.h"
#include "hts/bcf_utils.h"
#include "hts/fasta_utils.h"
#include "hts/genome_interval.h"
#include "hts/genotype_index.h"
#include "hts/output_file.h"
#include "hts/variant_text.h"

namespace tessary {

inline bool str_ends_with(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

/// The `qsort` comparator for an array of C strings.
inline int cmpstr(const void* a, const void* b) {
    return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

}  // namespace tessary
