// kithra-old: the older form of kithra, whose first clusters come from votes among the droplets.

#include <utility>

#include "deconvolution/cluster_files.h"
#include "deconvolution/deconvolution_commands.h"
#include "deconvolution/initial_clusters.h"
#include "deconvolution/voting.h"
#include "framework/Error.h"

namespace tessary {
namespace {

constexpr Edition kEdition = Edition::kOld;

/// `rand` is never seeded here, so that a run can be repeated.
Assignment initial_clusters(const DropletPileups& droplets, const std::optional<Assignment>& given,
                            const ClusterOptions& options) {
    const int32_t n_clusters = options.model.n_clusters;
    // Shared by the search for relations and by write_ldist, so both work on the same comparisons.
    DropletPairs pairs(droplets);
    const std::vector<Relations> relations = find_relations(pairs, options.bf_thres);

    // With given clusters nothing is left to place. The order stays empty, and .ldist.gz then gets
    // no pairs.
    const std::vector<int32_t> order =
        given ? std::vector<int32_t>() : droplets_to_place(droplets.library(), options);
    Assignment initial =
        given ? adopt_given_clusters(*given) : place_by_votes(relations, order, n_clusters);
    if (options.aux_files) write_ldist(options.out, pairs, order);
    notice("Finished calculating pairwise distance between the droplets..");

    // Works as a switch: the number itself is not passed on, so 1 and 10 lead to the same call. At
    // 0 the first placement, or the given clusters, go straight to the refinement.
    if (options.iter_init <= 0) return initial;
    // The relations found above are used again, so no droplets are compared anew.
    return reassign_by_votes(relations, std::move(initial), n_clusters, options.keep_init_missing);
}

}  // namespace

int32_t cmdVellKithra(int32_t argc, char** argv) {
    const ClusterOptions options = parse_cluster_options(argc, argv, kEdition);
    sc_dropseq_lib_t library;  // the filter options are accepted, but have no effect
    library.load_from_plp(options.plp);
    warn_of_empty_pileup(library, options.plp);
    const std::optional<Assignment> given = read_given_clusters(library, options);

    const DropletPileups droplets(library);
    const std::vector<PopulationFit> fits = fit_to_population(droplets, kEdition);
    write_lmix(options.out, library, fits, kEdition);
    // Must be set before initial_clusters, where droplets_to_place reads the library. Unlike in
    // kithra, the scores are used unshuffled.
    library.cell_scores = singlet_scores(fits);

    const Assignment initial = initial_clusters(droplets, given, options);
    if (options.aux_files) write_initial_clusters(options, droplets, initial);
    write_results(options, droplets, refine(droplets, initial, options.model, kEdition));
    return 0;
}

}  // namespace tessary
