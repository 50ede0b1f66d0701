// The bases of one contig of an indexed FASTA file.
#pragma once

#include <htslib/faidx.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

/// Keeps to the contig's bounds, where htslib would move a position to the nearest end. Bases come
/// in upper case. Without an index, or with a name that it lacks, the contig has no bases.
class ContigBases {
public:
    /// `caller` is the function that the failure messages name.
    ContigBases(const faidx_t* fai, const char* chrom, const char* caller);

    bool contains(int64_t pos0) const { return pos0 >= 0 && pos0 < length_; }

    /// Each exits with status 1 unless its first position is on the contig and can be read. A
    /// stretch is cut at the contig's end.
    char base(int64_t pos0) const;
    std::string stretch(int64_t beg0, int64_t last0) const;

private:
    std::optional<std::string> fetch(int64_t beg0, int64_t last0) const;

    const faidx_t* fai_;
    const char* chrom_;
    const char* caller_;
    int64_t length_;
};

}  // namespace tessary
