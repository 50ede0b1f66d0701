// kithra: clusters the droplets into individuals without knowing their genotypes.

#include <cstdlib>
#include <ctime>
#include <utility>

#include "deconvolution/cluster_files.h"
#include "deconvolution/deconvolution_commands.h"
#include "deconvolution/initial_clusters.h"
#include "framework/Error.h"

namespace tessary {
namespace {

constexpr Edition kEdition = Edition::kCurrent;

/// The scores that decide the order of clustering: the true ones, or the same shuffled.
std::vector<double> ordering_scores(std::vector<double> scores, const ClusterOptions& options) {
    // Runs whether or not the scores are shuffled. A seed other than 0 makes the shuffle
    // repeatable.
    std::srand(options.seed != 0 ? options.seed : static_cast<unsigned>(std::time(nullptr)));
    // Each place swaps with itself or a later one: of 4 scores, place 1 draws from places 1 to 3.
    // Testing k + 1 < size, not k < size - 1, keeps an empty list from wrapping around to a huge
    // bound.
    if (options.randomize_singlet_score)
        for (size_t k = 0; k + 1 < scores.size(); ++k)
            std::swap(scores[k], scores[k + std::rand() % (scores.size() - k)]);
    return scores;
}

// Given clusters take the place of the greedy clustering altogether; the order matters just for
// the latter.
Assignment initial_clusters(const DropletPileups& droplets, const std::optional<Assignment>& given,
                            const ClusterOptions& options) {
    const std::vector<int32_t> order = droplets_to_place(droplets.library(), options);
    Assignment initial = given ? adopt_given_clusters(*given)
                               : cluster_greedily(droplets, order, options.model.n_clusters);
    notice("Finished assigning initial identity of the cluster..");
    return initial;
}

}  // namespace

int32_t cmdVellKith2(int32_t argc, char** argv) {
    const ClusterOptions options = parse_cluster_options(argc, argv, kEdition);
    // The filters have to be in the library before the pileup is loaded, because they act during
    // loading.
    sc_dropseq_lib_t library = filtering_library(options.filters);
    library.load_from_plp(options.plp);
    warn_of_empty_pileup(library, options.plp);
    const std::optional<Assignment> given = read_given_clusters(library, options);

    const DropletPileups droplets(library);
    const std::vector<PopulationFit> fits = fit_to_population(droplets, kEdition);
    write_lmix(options.out, library, fits, kEdition);
    // Must come before initial_clusters, which reaches the library through `droplets` and takes
    // the order of placement from it.
    library.cell_scores = ordering_scores(singlet_scores(fits), options);

    const Assignment initial = initial_clusters(droplets, given, options);
    if (options.aux_files) write_initial_clusters(options, droplets, initial);
    write_results(options, droplets, refine(droplets, initial, options.model, kEdition));
    return 0;
}

}  // namespace tessary
