// How much each droplet looks like one cell rather than two, before anything is known about the
// individuals. The surest singlets found the clusters.
#pragma once

#include <cstdint>
#include <vector>

#include "deconvolution/cluster_options.h"
#include "deconvolution/droplet_pileups.h"

namespace tessary {

/// A droplet's log likelihoods if its cells are drawn at random from the population.
struct PopulationFit {
    double singlet = 0;
    double doublet = 0;
};

/// By droplet id.
std::vector<PopulationFit> fit_to_population(const DropletPileups& droplets, Edition edition);

/// The lead of the singlet in each fit.
std::vector<double> singlet_scores(const std::vector<PopulationFit>& fits);

}  // namespace tessary
