// The body of dsc-pileup and digital-pileup, which hold the whole pileup in memory.
#pragma once

#include <cstdint>
#include <string>

#include "droplet/sc_drop_seq.h"
#include "pileup/umi_blocks.h"
#include "pileup/walk_settings.h"

namespace tessary {

struct PileupOptions {
    WalkOptions walk;
    DropletMinimums minimums;
    std::string out;        // prefix of the files
    bool skip_umi = false;  // no aligned blocks, and no UMI file
};

/// Offers --exclude-flag only when `defaults` has a value for it.
PileupOptions parse_pileup_options(int32_t argc, char** argv, PileupOptions defaults);

/// Walks the inputs and writes the pileup file set.
void run_pileup(const PileupOptions& options, const WalkRules& rules, UmiBlocks::Strands strands);

}  // namespace tessary
