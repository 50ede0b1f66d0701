// The options that sorvane and kithra have in common.
#pragma once

#include <cstdint>
#include <string>

#include "droplet/sc_drop_seq.h"
#include "framework/option_rows.h"

namespace tessary {

constexpr SharedOption kDoubletPriorOption{"doublet-prior", "Prior of doublet"};
constexpr longParamList kReadFilterHeading{"Read filtering Options"};
constexpr SharedOption kMinUmiOption{"min-umi",
                                     "Minimum number of UMIs for a droplet/cell to be considered"};

/// A value outside 0..1 is fatal.
void require_probability(const char* option, double value);

/// Which bases and droplets to use.
struct PileupFilters {
    int32_t min_bq = kDefaultMinBq;
    int32_t cap_bq = 20;
    std::string group_list;  // file of the barcodes to consider; empty: all
    DropletMinimums minimums;
};

/// An empty library whose `load_from_plp` applies the filters.
sc_dropseq_lib_t filtering_library(const PileupFilters& filters);

/// After `load_from_plp`: warns, and returns true, when the pileup under `prefix` leaves no droplet
/// to call, because it holds no observation or because the library's minimums keep none of its
/// droplets. Also true, without a warning, when the loader has warned of a barcode list that no
/// droplet is in.
bool warn_of_empty_pileup(const sc_dropseq_lib_t& library, const std::string& prefix);

/// Why the minimums, held against the library's own counts, keep none of its droplets: the text of
/// `why_no_droplet_kept`, for the droplets that cover a SNP.
std::string why_no_covering_droplet_kept(const sc_dropseq_lib_t& library,
                                         const DropletMinimums& minimums);

}  // namespace tessary
