// sorvane's input without a pileup file set: it piles the alignments up itself.
#pragma once

#include "droplet/sc_drop_seq.h"
#include "pileup/walk_settings.h"

namespace tessary {

/// Opens and walks the alignments beside the VCF, which must be open. Every record becomes a SNP,
/// with the individuals' genotype probabilities if it has exactly two alleles.
sc_dropseq_lib_t pile_up_with_genotypes(WalkInputs& inputs, const WalkOptions& options,
                                        const GenotypeModel& model, const DropletMinimums& minimums,
                                        const CommandIdentity& command);

}  // namespace tessary
