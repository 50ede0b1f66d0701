// dsc-pileup: for every droplet and variant site, the allele and quality of each UMI, and for every
// UMI the stretches of the reference that its reads cover, each with its strand.

#include "framework/Error.h"
#include "pileup/direct_pileup.h"
#include "pileup/pileup_commands.h"

namespace tessary {

int32_t cmdVellDscPileup(int32_t argc, char** argv) {
    PileupOptions defaults;
    defaults.walk.exclude_flag = BAM_FUNMAP | BAM_FSECONDARY | BAM_FQCFAIL | BAM_FDUP;
    const WalkRules rules{.command = {TESSARY_HERE, "cmdVellDscPileup"}};
    run_pileup(parse_pileup_options(argc, argv, defaults), rules, UmiBlocks::Strands::kApart);
    return 0;
}

}  // namespace tessary
