/*
 * Looks up bases in an indexed FASTA file and converts genome positions into indices of a circular
 * buffer. Both ways of naming a file go through `load`, and later lookups go through `index`,
 * which requires a loaded one. Callers count positions from 1 while htslib counts from 0, so the
 * subtraction is made here at each fetch.
 */
#include "hts/reference_sequence.h"

#include <cassert>
#include <cstdio>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {

// The size is a power of two so that the mask can replace a modulo: k = 4 gives 16 bytes and the
// mask 15. The mask and `seq` use `buffer_size`, which must therefore stay declared before them.
ReferenceSequence::ReferenceSequence(std::string fasta, uint32_t k, uint32_t window)
    : buffer_size(1U << k), buffer_mask(buffer_size - 1), window_size(window), seq(buffer_size) {
    load(std::move(fasta), "ReferenceSequence");
}

void ReferenceSequence::set_reference(std::string fasta) {
    load(std::move(fasta), "set_reference");
}

void ReferenceSequence::load(std::string fasta, const char* caller) {
    ref_fasta_file = std::move(fasta);
    // The old index goes before the path is tested, so an empty path leaves the object without
    // one.
    fai.reset();
    if (ref_fasta_file.empty()) return;
    fai.reset(fai_load(ref_fasta_file.c_str()));
    if (!fai)
        print_and_exit("[%s:%d %s] cannot load genome index: %s\n", TESSARY_HERE, caller,
                       ref_fasta_file.c_str());
}

const faidx_t* ReferenceSequence::index() const {
    assert(fai);
    return fai.get();
}

char ReferenceSequence::fetch_base(const std::string& contig, int32_t pos1) const {
    // htslib would move a position that lies off the contig onto it.
    int32_t length = 0;
    // An unknown contig has the length -1 and so fails here too.
    if (pos1 >= 1 && pos1 <= fetch_seq_len(contig))
        if (const auto base =
                faidx_fetch_uc_seq(index(), contig.c_str(), pos1 - 1, pos1 - 1, &length))
            return *base;
    print_and_exit("[%s:%d %s] failure to extrac base from fasta file: %s:%d: >\n", TESSARY_HERE,
                   "fetch_base", contig.c_str(), pos1 - 1);
}

Malloced<char> ReferenceSequence::fetch_seq(const std::string& contig, int32_t beg1,
                                            int32_t end1) const {
    // Tested first, because a failed fetch below ends the process, whereas a missing contig is
    // left to the caller.
    if (!faidx_has_seq(index(), contig.c_str())) {
        std::fprintf(stderr, "[W:%s:%d %s] %s not found in reference sequence file %s\n",
                     TESSARY_HERE, "fetch_seq", contig.c_str(), ref_fasta_file.c_str());
        return nullptr;
    }
    int32_t length = 0;
    Malloced<char> bases = faidx_fetch_uc_seq(index(), contig.c_str(), beg1 - 1, end1 - 1, &length);
    if (!bases)
        print_and_exit(
            "[E:%s:%d %s] fatal error in extracting %s:%d-%d  reference sequence file: %s\n",
            TESSARY_HERE, "fetch_seq", contig.c_str(), beg1, end1, ref_fasta_file.c_str());
    return bases;
}

int32_t ReferenceSequence::fetch_seq(const std::string& contig, int32_t beg1, int32_t end1,
                                     std::string& out) const {
    const Malloced<char> bases = fetch_seq(contig, beg1, end1);
    if (!bases) return 1;
    // Assigned only after a successful fetch, which is what keeps `out` unchanged on failure.
    out = bases.get();
    return 0;
}

// Not a pure lookup: on an empty buffer it moves `gbeg1`. Otherwise the distance from the head
// wraps by the mask. With 16 bytes, `head` 14 and `gbeg1` 101, position 105 gives 18 & 15 = 2.
uint32_t ReferenceSequence::g2i(uint32_t gpos1) {
    if (is_empty()) {
        gbeg1 = static_cast<int32_t>(gpos1);
        return head;
    }
    if (int64_t{gpos1} < gbeg1)
        print_and_exit("[%s:%d %s] buffer out of extent: gpos1 %u < gbeg1 %d\n", TESSARY_HERE,
                       "g2i", gpos1, gbeg1);
    return (gpos1 + head - gbeg1) & buffer_mask;
}

}  // namespace tessary
