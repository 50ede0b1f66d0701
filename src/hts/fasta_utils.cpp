/*
 * Gives indexed access to a FASTA file: one function finds or builds the index beside it, the
 * other fetches a stretch of bases and folds them to upper case.
 */
#include "hts/fasta_utils.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <span>

namespace tessary {

std::optional<std::string> samfaipath(const char* fasta) {
    if (!fasta) return std::nullopt;
    std::string index = std::string(fasta) + ".fai";
    // A readable index is returned at once, without a look at the FASTA file.
    if (access(index.c_str(), R_OK) == 0) return index;

    if (access(fasta, R_OK) != 0) {
        std::fprintf(stderr, "[samfaipath] fail to read file %s.\n", fasta);
    } else if (fai_build(fasta) != 0) {
        std::fputs("[samfaipath] fail to build FASTA index.\n", stderr);
        return std::nullopt;
    }
    return index;
}

Malloced<char> faidx_fetch_uc_seq(const faidx_t* index, const char* chrom, int32_t beg0,
                                  int32_t end0, int32_t* length) {
    Malloced<char> bases(faidx_fetch_seq(index, chrom, beg0, end0, length));
    if (!bases) return nullptr;
    // A failed fetch leaves `length` negative, so the null check has to come before the span is
    // made.
    for (char& base : std::span(bases.get(), *length))
        base = static_cast<char>(std::toupper(static_cast<unsigned char>(base)));
    return bases;
}

}  // namespace tessary
