// Reads what a count matrix needs from a pileup: its droplets and their UMIs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expression/umi_counter.h"
#include "hts/pileup_format.h"

namespace tessary {

/// The droplets that are kept are the columns of the matrices, in the order of their ids.
struct DropletColumns {
    std::vector<std::optional<int32_t>> column_by_id;  // nothing for a skipped droplet
    std::vector<std::string> barcodes;                 // by column
    int64_t reads = 0;                                 // of all droplets, kept or not
    ListedCounts highest;                              // of any droplet, for each count

    size_t skipped() const { return column_by_id.size() - barcodes.size(); }
};

DropletColumns read_droplets(const std::string& prefix, const ListedMinimums& minimum);

/// Fatal when the UMI file is unfinished, or holds no UMI although there are droplets.
void require_umis(const std::string& prefix, const DropletColumns& droplets);

/// Fatal when the file holds no droplet, or the filters kept none: there would be nothing to count.
void require_droplets(const std::string& prefix, const DropletColumns& droplets,
                      const ListedMinimums& minimum);

/// Gives the counter every UMI of the kept droplets. The file's unstranded form is fatal.
void read_umis(const std::string& prefix, const DropletColumns& droplets, UmiCounter& counter);

/// How many of the droplets that the filters left out have a UMI that reaches an exon.
int64_t skipped_droplets_at_exons(const std::string& prefix, const DropletColumns& droplets,
                                  const gtf& annotation);

/// The contigs of the UMIs' blocks: the first `count` of them, in the order of the file, and the
/// first one that the annotation has too, if any.
struct UmiContigs {
    std::vector<std::string> first;
    std::optional<std::string> annotated;
};
UmiContigs umi_contigs(const std::string& prefix, size_t count, const gtf& annotation);

}  // namespace tessary
