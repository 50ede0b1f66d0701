/*
 * Alternates between two steps: learning each cluster's genotypes from its members, and calling
 * every droplet against these genotypes as a singlet or a doublet. The droplets called singlets
 * are the members for the next round, so the assignment passes from round to round through
 * `Clustering::singlets`. The rounds end when nothing changes or, in the old edition, after a
 * fixed number.
 */
#include "deconvolution/refinement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "deconvolution/hypothesis_likelihoods.h"
#include "framework/Error.h"

namespace tessary {
namespace {

// The upper limit for the current edition, and the exact number of rounds for the old one.
constexpr int kIterations = 10;

// Bayes' rule, then a blend with the priors that keeps a genotype from being ruled out by a few
// reads. Priors of 0.25, 0.5, 0.25 and likelihoods of 1, 0.5, 0 have the total 0.5 and give 0.5,
// 0.5, 0; an error of 0.1 makes that 0.475, 0.5, 0.025.
ByGenotype genotype_probabilities(const snp_droplet_pileup& cluster, const ByGenotype& priors,
                                  double geno_error) {
    const ByGenotype gls = cluster.singlet_gls();
    const double total = expectation(priors.data(), gls);
    ByGenotype probabilities;
    for (int g = 0; g < kGenotypes; ++g) {
        probabilities[g] = priors[g] * gls[g] / total;
        if (geno_error > 0)
            probabilities[g] = probabilities[g] * (1 - geno_error) + priors[g] * geno_error;
    }
    return probabilities;
}

/// Calls droplets against clusters as if these were individuals with known genotypes.
class ClusterScorer {
public:
    // The doublet prior is shared by n * (n - 1) / 2 unordered pairs: with 4 clusters and 0.3,
    // each of 6 pairs gets 0.05, and each singlet 0.7 / 4 = 0.175. The 1.0 makes the product a
    // double, which cannot overflow as an int could. A single cluster has no pairs, and the test
    // avoids dividing by 0.
    ClusterScorer(const DropletPileups& droplets, const ClusterModel& model)
        : droplets_(droplets),
          n_(model.n_clusters),
          doublets_(n_, DoubletLikelihoods::kEvenShare),
          singlets_(n_),
          singlet_prior_(std::log((1 - model.doublet_prior) / n_)),
          doublet_prior_(n_ > 1 ? std::log(2 * model.doublet_prior / (n_ * (n_ - 1.0)))
                                : kImpossible),
          gps_(droplets.covered_snps().size() * n_ * kGenotypes) {}

    Clustering call_all(const Assignment& members, double geno_error) {
        learn_genotypes(members, geno_error);
        Clustering clustering;
        clustering.calls.reserve(droplets_.size());
        for (int32_t cell = 0; cell < droplets_.size(); ++cell) {
            const DropletCall& call = clustering.calls.emplace_back(call_droplet(cell));
            const bool is_singlet = call.type() == DropletType::kSinglet;
            // Doublets and ambiguous droplets become unassigned, so they do not blur the genotypes
            // that the next round learns. They are still called again and may return as singlets.
            clustering.singlets.push_back(is_singlet ? call.best().first : kUnassigned);
        }
        return clustering;
    }

private:
    void learn_genotypes(const Assignment& members, double geno_error) {
        std::vector<snp_droplet_pileup> clusters(n_);
        // Written strictly in sequence, so the loops must keep the order SNP, cluster, genotype
        // that `call_droplet` computes its offsets from.
        auto next = gps_.begin();
        for (const CoveredSnp& covered : droplets_.covered_snps()) {
            covered.merge_clusters(members, clusters);
            for (const snp_droplet_pileup& cluster : clusters)
                for (const double p : genotype_probabilities(cluster, covered.priors, geno_error))
                    *next++ = p;
        }
    }

    DropletCall call_droplet(int32_t cell) {
        singlets_.reset();
        doublets_.reset();
        for (const auto& [snp, pileup] : droplets_.of_droplet(cell)) {
            // With 4 clusters, the SNP at index 2 starts at 2 * 4 * 3 = 24.
            const double* gps = &gps_[droplets_.index_of(snp) * n_ * kGenotypes];
            singlets_.add_snp(gps, pileup->singlet_gls());
            doublets_.add_snp(gps, pileup->gls);
        }

        DropletCall call;
        // Pairs with j < i suffice, since at the even share both orders are one hypothesis; the 2
        // in its prior accounts for the other order.
        for (int32_t i = 0; i < n_; ++i) {
            for (int32_t j = 0; j < i; ++j)
                call.add_doublet(
                    {i, j, DoubletLikelihoods::kEvenShare, doublets_.llk(i, j), doublet_prior_});
            call.add_singlet({i, i, 0, singlets_.llk(i), singlet_prior_});
        }
        return call;
    }

    const DropletPileups& droplets_;
    // Must stay declared ahead of the likelihoods, the priors and `gps_`: members are initialized
    // in the order of declaration, and those use it.
    int32_t n_;
    DoubletLikelihoods doublets_;
    SingletLikelihoods singlets_;
    double singlet_prior_;  // the logarithms for one hypothesis
    double doublet_prior_;
    std::vector<double> gps_;  // by covered SNP, cluster and genotype
};

/// A doublet or an ambiguous droplet may change its guess without counting.
size_t count_changed(const Clustering& before, const Clustering& after) {
    // Before the first round there are no calls to compare with, so every droplet counts as
    // changed.
    if (before.calls.empty()) return after.calls.size();
    size_t changed = 0;
    for (size_t cell = 0; cell < after.calls.size(); ++cell)
        changed += after.calls[cell].type() != before.calls[cell].type() ||
                   after.singlets[cell] != before.singlets[cell];
    return changed;
}

void report_calls(const Clustering& clustering, size_t changed, Edition edition) {
    const auto count = [&](DropletType type) {
        return static_cast<size_t>(std::ranges::count(clustering.calls, type, &DropletCall::type));
    };
    const size_t ambiguous = count(DropletType::kAmbiguous);
    const std::string ending =
        edition == Edition::kOld ? strprintf("and %zu ambiguous", ambiguous)
                                 : strprintf("%zu ambiguous, and %zu changed", ambiguous, changed);
    notice("Refining per-cluster genotype likelihoods.... %zu singlets, %zu doublets, %s",
           count(DropletType::kSinglet), count(DropletType::kDoublet), ending.c_str());
}

}  // namespace

Clustering refine(const DropletPileups& droplets, const Assignment& initial,
                  const ClusterModel& model, Edition edition) {
    ClusterScorer scorer(droplets, model);
    // The starting assignment stands in for the singlets of an earlier round, with no calls.
    Clustering clustering{{}, initial};
    for (int iteration = 1; iteration <= kIterations; ++iteration) {
        notice("Inferring doublets and refining clusters.., iter = %d", iteration);
        // The old edition learns with an error of 0 until its last round, the only one to blend in
        // the priors.
        const bool with_error = edition == Edition::kCurrent || iteration == kIterations;
        Clustering next = scorer.call_all(clustering.singlets, with_error ? model.geno_error : 0);
        // Has to come before the move, which replaces the old calls.
        const size_t changed = count_changed(clustering, next);
        clustering = std::move(next);

        report_calls(clustering, changed, edition);
        // With the same singlets and the same error, another round would learn the same genotypes
        // and repeat these calls. The old edition cannot stop here, as its last round uses another
        // error.
        if (edition == Edition::kCurrent && changed == 0) {
            notice(
                "No more changes in cluster assginment and singlet identities. Finishing "
                "iterations early");
            break;
        }
    }
    return clustering;
}

}  // namespace tessary
