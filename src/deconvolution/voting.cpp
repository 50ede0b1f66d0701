#include "deconvolution/voting.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "deconvolution/initial_clusters.h"
#include "framework/Error.h"

namespace tessary {
namespace {

constexpr size_t kDropletsPerNotice = 500;
constexpr int kPasses = 10;

/// Each cluster's tally starts below 1 / kTieBreakDivisor of a vote, drawn at random, so that a
/// tie between whole votes goes to a random cluster and every other count still decides.
constexpr double kTieBreakDivisor = 1000;

/// The votes on one droplet.
class Ballot {
public:
    Ballot(const Relations& voters, const Assignment& assignment, int32_t n_clusters)
        : assignment_(assignment), votes_(n_clusters) {
        // Divided, not multiplied by 0.001: the two round some draws apart.
        for (double& vote : votes_) vote = std::rand() / (RAND_MAX + 1.0) / kTieBreakDivisor;
        cast(voters.alike, 1);
        cast(voters.unlike, -1);
    }

    /// Each voter that has a cluster gives it this vote.
    void cast(const std::vector<int32_t>& voters, double vote) {
        for (const int32_t voter : voters)
            if (assignment_[voter] != kUnassigned) votes_[assignment_[voter]] += vote;
    }

    int32_t winner() const {
        return static_cast<int32_t>(std::ranges::max_element(votes_) - votes_.begin());
    }

private:
    const Assignment& assignment_;
    std::vector<double> votes_;  // by cluster
};

std::vector<int32_t> shuffled_ids(size_t count) {
    std::vector<int32_t> ids(count);
    std::iota(ids.begin(), ids.end(), 0);
    for (size_t k = 1; k < count; ++k) std::swap(ids[k], ids[std::rand() % (k + 1)]);
    return ids;
}

}  // namespace

Assignment place_by_votes(const std::vector<Relations>& relations, std::span<const int32_t> order,
                          int32_t n_clusters) {
    Assignment assignment(relations.size(), kUnassigned);
    std::vector<int32_t> counts(n_clusters);
    for (size_t rank = 0; rank < order.size(); ++rank) {
        if (rank % kDropletsPerNotice == 0)
            notice("Performing initial clustering of %zu droplets.. cluster counts:%s", rank + 1,
                   counts_text(counts).c_str());
        const int32_t cell = order[rank];
        Ballot ballot(relations[cell], assignment, n_clusters);
        ballot.cast(relations[cell].both, -1);  // in the later passes they abstain
        assignment[cell] = ballot.winner();
        ++counts[assignment[cell]];
    }
    return assignment;
}

Assignment reassign_by_votes(const std::vector<Relations>& relations, Assignment assignment,
                             int32_t n_clusters, bool keep_unassigned) {
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<int32_t> counts(n_clusters);
        int32_t changed = 0;
        for (const int32_t cell : shuffled_ids(assignment.size())) {
            // The ballot is held in any case, since it draws random numbers.
            const int32_t winner = Ballot(relations[cell], assignment, n_clusters).winner();
            if (keep_unassigned && assignment[cell] == kUnassigned) continue;
            changed += winner != assignment[cell];
            assignment[cell] = winner;
            ++counts[winner];
        }
        notice("Iteration %d, # changed = %d, cluster counts:%s", pass, changed,
               counts_text(counts).c_str());
    }
    return assignment;
}

}  // namespace tessary
