// Finds the SNPs of a loaded pileup in the individuals' VCF.
#pragma once

#include "droplet/genotype_source.h"
#include "droplet/sc_drop_seq.h"

namespace tessary {

/// Reads from the reader's newest record to the end of the VCF, and gives each covered SNP the
/// probabilities of the first record at its position, provided that the alleles agree.
///
/// Contigs are matched by name, with or without a leading "chr", and may come in any order and in
/// several stretches in either file. Within a stretch of SNPs positions must not fall: a SNP that
/// lies before an earlier one matches nothing. A record that lies before an earlier one of its
/// contig is fatal. Warns when the VCF does not fit the pileup.
void attach_genotypes(sc_dropseq_lib_t& library, BCFFilteredReader& reader, GenotypeSource& source);

}  // namespace tessary
