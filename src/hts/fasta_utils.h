// Indexed FASTA files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/hts_handles.h"

namespace tessary {

/// The path of a FASTA file's index, which is built when it is missing. Nothing for a null path or
/// when the building fails. An unreadable FASTA file is reported but still gives the path.
std::optional<std::string> samfaipath(const char* fasta);

/// The bases from `beg0` to `end0` inclusive, in upper case, and their number in `length`. A failed
/// fetch gives null and a negative `length`.
Malloced<char> faidx_fetch_uc_seq(const faidx_t* index, const char* chrom, int32_t beg0,
                                  int32_t end0, int32_t* length);

}  // namespace tessary
