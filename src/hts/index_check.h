// htslib can crash on an index that is cut short or holds impossible numbers, so the readers look
// through an index before they let htslib load it.
#pragma once

#include <string>

namespace tessary {

/// Each is fatal when the index beside the file is damaged. One that is missing, remote or no
/// index at all is left for htslib to report, and wrong offsets in a sound layout go unnoticed.
/// `suffix` is that of the index which stands in for a missing .csi.
void check_binning_index(const std::string& file_name, const char* suffix);
void check_cram_index(const std::string& file_name, int n_contigs);

}  // namespace tessary
