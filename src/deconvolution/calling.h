// Ranks the hypotheses about a droplet and calls it a singlet, a doublet or ambiguous.
// Likelihoods and priors are natural logarithms.
#pragma once

#include <cmath>
#include <cstdint>

namespace tessary {

/// Stands for the logarithm of 0, and unlike minus infinity can be subtracted from itself.
constexpr double kImpossible = -1e300;

/// Whether log likelihood `a` is above `b` by more than rounding. Equally likely hypotheses, which
/// are common with few SNPs, thus stay tied in whatever order their terms were summed.
inline bool exceeds(double a, double b) { return a - b > 1e-12 * (1 + std::abs(a)); }

/// The hypothesis that a droplet holds a cell of each of two individuals or clusters. For a singlet
/// they are the same.
struct Guess {
    static constexpr int32_t kNobody = -1;

    int32_t first = kNobody;
    int32_t second = kNobody;
    double share = 0;  // of the second in the droplet's molecules
    double llk = kImpossible;
    double log_prior = 0;

    /// The difference in `llk`; between equals 0, which never prints as "-0.00".
    double lead_over(const Guess& rival) const;
};

/// The two most likely of the guesses offered. Among equals the earlier one ranks higher.
struct Ranking {
    Guess best;
    Guess next;

    void offer(const Guess& guess);
};

enum class DropletType { kSinglet, kDoublet, kAmbiguous };

/// Takes every hypothesis about a droplet. The priors affect the posteriors but not the call.
class DropletCall {
public:
    void add_singlet(const Guess& guess);
    void add_doublet(const Guess& guess);

    /// Ranks a doublet that is another one with its cells swapped; only that one adds to the total.
    void add_mirrored_doublet(const Guess& guess) { doublets_.offer(guess); }

    const Ranking& singlets() const { return singlets_; }
    const Ranking& doublets() const { return doublets_; }

    DropletType type() const;
    const Guess& best() const;
    const Guess& next() const;

    double log_best_posterior() const { return best().log_prior + best().llk - total_; }

    /// The probability that the droplet is a singlet.
    double singlet_posterior() const { return std::exp(singlet_total_ - total_); }

    /// The probability of the best singlet if the droplet is one. The singlets share one prior,
    /// which therefore drops out, also where it is 0.
    double singlet_only_posterior() const {
        return std::exp(singlets_.best.llk - singlet_llk_total_);
    }

private:
    Ranking singlets_;
    Ranking doublets_;
    double total_ = kImpossible;  // of prior x likelihood
    double singlet_total_ = kImpossible;
    double singlet_llk_total_ = kImpossible;  // of the likelihoods alone
};

}  // namespace tessary
