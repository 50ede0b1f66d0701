// Writes the rows of the pileup file set. A library that is one of several gives the id that its
// first droplet has in the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "droplet/sc_drop_seq.h"
#include "hts/output_file.h"
#include "hts/pileup_format.h"
#include "pileup/umi_blocks.h"

namespace tessary {

/// Creates one file of the set, with its header.
OutputFile create_table(const PileupTable& table, const std::string& prefix,
                        const std::string& create_failure = {});

/// Without `blocks` the number of UMIs is unknown and written as ".".
void write_droplet_rows(OutputFile& file, const sc_dropseq_lib_t& library, UmiBlocks* blocks,
                        int32_t first_droplet = 0);

void write_snp_row(OutputFile& file, int32_t id, std::string_view chrom, const sc_snp_t& snp);

void write_base_rows(OutputFile& file, const sc_dropseq_lib_t& library, int32_t first_droplet = 0);

/// `contigs` has the names for the contig ids of the blocks.
void write_umi_rows(OutputFile& file, const sc_dropseq_lib_t& library, UmiBlocks& blocks,
                    std::span<const std::string> contigs, int32_t first_droplet = 0);

}  // namespace tessary
