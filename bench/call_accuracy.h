// Compares the calls of a deconvolution with the true answer of a simulated pool.
#pragma once

#include <cstdint>
#include <string>

namespace tessary {

/// How the droplets of one true kind were called.
struct CallCounts {
    int64_t singlet = 0;
    int64_t doublet = 0;
    int64_t ambiguous = 0;
    int64_t absent = 0;  // without a row in the results

    int64_t total() const { return singlet + doublet + ambiguous + absent; }
};

struct CallAccuracy {
    CallCounts true_singlets;
    CallCounts true_doublets;
    int64_t right_donor = 0;       // true singlets that were called singlets of their own donor
    int64_t right_best_guess = 0;  // true singlets whose best singlet is right, whatever the call

    int64_t wrong_donor() const { return true_singlets.singlet - right_donor; }
};

/// Scores sorvane's .best or kithra's .clust1.samples.gz file against truth.tsv. A cluster stands
/// for the donor of most of its true singlets. Droplets without cells are left out. A malformed
/// file is fatal.
CallAccuracy score_calls(const std::string& truth_path, const std::string& results_path);

/// The counts as a few lines of text.
std::string describe(const CallAccuracy& accuracy);

}  // namespace tessary
