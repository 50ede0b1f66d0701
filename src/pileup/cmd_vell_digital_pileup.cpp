// digital-pileup: the older form of dsc-pileup, without --exclude-flag, whose UMI file does not
// tell the strands apart.

#include "framework/Error.h"
#include "pileup/direct_pileup.h"
#include "pileup/pileup_commands.h"

namespace tessary {

int32_t cmdVellDigitalPileup(int32_t argc, char** argv) {
    const WalkRules rules{
        .command = {TESSARY_HERE, "cmdVellDigitalPileup"},
        .first_variant = WalkRules::FirstVariant::kBeforeContigs,
        .absent_contig_check = WalkRules::AbsentContigCheck::kNone,
    };
    run_pileup(parse_pileup_options(argc, argv, {}), rules, UmiBlocks::Strands::kTogether);
    return 0;
}

}  // namespace tessary
