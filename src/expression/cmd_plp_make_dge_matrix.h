// plp-make-dge-matrix: from a pileup's UMIs and a gene annotation to digital gene expression, the
// number of molecules per droplet of every gene, transcript and exon.
#pragma once

#include <cstdint>

namespace tessary {

int32_t cmdPlpMakeDGEMatrix(int32_t argc, char** argv);

}  // namespace tessary
