// Compares every droplet with every other one, which is how kithra-old finds its first clusters.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "deconvolution/droplet_pileups.h"

namespace tessary {

/// The matrix of all pairs would take gigabytes, so it is computed one row at a time.
class DropletPairs {
public:
    explicit DropletPairs(const DropletPileups& droplets);

    /// Compares a droplet with the ones whose ids are below `end`, and returns the sums by id,
    /// valid until the next call. In each the first side is `cell`.
    std::span<const DistanceSum> compare(int32_t cell, int32_t end);

    int32_t size() const { return droplets_.size(); }

private:
    struct Entry {
        int32_t cell;
        DistanceSum::Side side;
    };

    const DropletPileups& droplets_;
    std::vector<std::vector<Entry>> by_covered_snp_;
    std::vector<DistanceSum> row_;
};

/// The other droplets about which a droplet's comparison is decisive.
struct Relations {
    std::vector<int32_t> alike;   // of the same individual
    std::vector<int32_t> unlike;  // of another one
    std::vector<int32_t> both;    // only with a negative threshold
};

/// By droplet id. A comparison is decisive when its log Bayes factor is beyond the threshold.
std::vector<Relations> find_relations(DropletPairs& pairs, double threshold);

}  // namespace tessary
