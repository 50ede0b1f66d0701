// The commands that turn reads and variant sites into a pileup file set.
#pragma once

#include <cstdint>

namespace tessary {

/// dsc-pileup: in one go, with every droplet in memory.
int32_t cmdVellDscPileup(int32_t argc, char** argv);

/// digital-pileup: its older form, whose UMI file does not tell the strands apart.
int32_t cmdVellDigitalPileup(int32_t argc, char** argv);

/// dsc-dump: deals the reads out to chunk files by barcode.
int32_t cmdVellDscDump(int32_t argc, char** argv);

/// dsc-dump2plp: piles up such a dump, with one chunk in memory at a time.
int32_t cmdVellDscDump2Pileup(int32_t argc, char** argv);

}  // namespace tessary
