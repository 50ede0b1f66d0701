#include "deconvolution/common_options.h"

#include "framework/Error.h"

namespace tessary {

void require_probability(const char* option, double value) {
    if (!(value >= 0 && value <= 1)) error("--%s must be from 0 to 1, but is %g", option, value);
}

sc_dropseq_lib_t filtering_library(const PileupFilters& filters) {
    sc_dropseq_lib_t library;
    library.minRead = filters.minimums.reads;
    library.minUMI = filters.minimums.uniq;
    library.minSNP = filters.minimums.snps;
    library.minBQ = filters.min_bq;
    library.capBQ = filters.cap_bq;
    if (!filters.group_list.empty()) library.load_valid_barcodes(filters.group_list);
    return library;
}

}  // namespace tessary
