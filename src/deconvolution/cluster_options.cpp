/*
 * Turns the command line of either clustering command into one checked ClusterOptions. The
 * defaults of the edition are filled in first, a table of pointers into that same struct then lets
 * the parser overwrite them, and the checks run on the outcome. Missing options are reported
 * before values out of range, and outputs are compared with inputs before the caller loads or
 * writes anything. The record of options given is kept apart from the values, since afterwards a
 * default looks the same as an equal value typed by the user.
 */
#include "deconvolution/cluster_options.h"

#include "framework/Error.h"

namespace tessary {
namespace {

ClusterOptions defaults_of(Edition edition) {
    ClusterOptions options;
    if (edition == Edition::kOld) {
        // With 0, the population has no weight in a cluster's genotype probabilities unless
        // --geno-error is given.
        options.model.geno_error = 0;
        options.filters.cap_bq = 40;
    }
    return options;
}

// The rows hold pointers into `options`, so the caller's struct must outlive the table and must
// already hold its defaults.
OptionTable option_table(ClusterOptions& options, Edition edition) {
    OptionTable table = {
        {"Options for input pileup"},
        kPlpOption(&options.plp),
        {"init-cluster", &options.init_cluster,
         "Input file containing the initial cluster information"},

        kOutputHeading,
        kOutOption(&options.out),
        {"nsample", &options.model.n_clusters, "Number of samples multiplexed together"},
        {"aux-files", &options.aux_files, "Turn on writing auxilary output files"},
        kVerboseOption(&globalVerbosityThreshold),

        {"Options for statistical inference"},
        kDoubletPriorOption(&options.model.doublet_prior),
        {"geno-error", &options.model.geno_error, "Genotype error parameter per cluster"},
        {"bf-thres", &options.bf_thres, "Bayes Factor Threshold used in the initial clustering"},
        {"frac-init-clust", &options.frac_init_clust,
         "Fraction of droplets to be clustered in the very first round of initial clustering "
         "procedure"},
        {"iter-init", &options.iter_init,
         "Iteration for initial cluster assignment (set to zero to skip the iterations)"},
        {"keep-init-missing", &options.keep_init_missing,
         "Keep missing cluster assignment as missing in the initial iteration"},
    };
    // The older command gets no rows for these two, so its options keep their defaults.
    if (edition == Edition::kCurrent) {
        table.push_back({"randomize-singlet-score", &options.randomize_singlet_score,
                         "Randomize the singlet scores to test its effect"});
        table.push_back({"seed", &options.seed, "Seed for random number (use clocks if not set)"});
    }
    PileupFilters& filters = options.filters;
    // Appended last, after the rows that depend on the edition. The option that fills
    // minimums.uniq differs between the commands, but the field is the same.
    const OptionTable filter_rows = {
        kReadFilterHeading,
        kCapBqOption(&filters.cap_bq),
        kMinBqOption(&filters.min_bq),

        kDropletFilterHeading,
        kGroupListOption(&filters.group_list),
        kMinTotalOption(&filters.minimums.reads),
        (edition == Edition::kCurrent ? kMinUmiOption : kMinUniqOption)(&filters.minimums.uniq),
        kMinSnpOption(&filters.minimums.snps),
    };
    table.insert(table.end(), filter_rows.begin(), filter_rows.end());
    return table;
}

// Each path goes with the name of its option. An option left out goes in with an empty path.
std::vector<RunInput> cluster_inputs(const ClusterOptions& options, Edition edition) {
    std::vector<RunInput> inputs = sc_dropseq_lib_t::plp_files(options.plp);
    inputs.push_back({"init-cluster", options.init_cluster});
    // kithra-old accepts --group-list without reading it.
    if (edition == Edition::kCurrent) inputs.push_back({"group-list", options.filters.group_list});
    return inputs;
}

// Must stay in step with what the commands write, or a new output could replace an input
// unnoticed. With --out run, both commands give run.lmix, run.clust1.vcf.gz and
// run.clust1.samples.gz; --aux-files adds two paths for kithra and three for kithra-old.
std::vector<std::string> cluster_outputs(const ClusterOptions& options, Edition edition) {
    std::vector<const char*> suffixes = {kLmixSuffix, kVcfSuffix, kCallsSuffix};
    if (options.aux_files) {
        suffixes.insert(suffixes.end(), {kInitialCallsSuffix, kInitialVcfSuffix});
        if (edition == Edition::kOld) suffixes.push_back(kLdistSuffix);
    }
    std::vector<std::string> paths;
    paths.reserve(suffixes.size());
    for (const char* suffix : suffixes) paths.push_back(options.out + suffix);
    return paths;
}

/// kithra-old loads the pileup without filters, although it lists those of kithra.
void warn_of_unapplied_filters(const GivenOptions& given) {
    warn_of_options_without_effect(
        given,
        {kCapBqOption.name, kMinBqOption.name, kGroupListOption.name, kMinTotalOption.name,
         kMinUniqOption.name, kMinSnpOption.name},
        "kithra-old",
        "To filter the pileup, run kithra, which applies its --cap-BQ, --min-BQ, --group-list, "
        "--min-total, --min-umi and --min-snp");
}

}  // namespace

ClusterOptions parse_cluster_options(int32_t argc, char** argv, Edition edition) {
    ClusterOptions options = defaults_of(edition);
    const GivenOptions given = parse_command_line(argc, argv, option_table(options, edition));

    const ClusterModel& model = options.model;
    // Each row pairs an option with whether it is missing. As 0 is the default of n_clusters,
    // --nsample 0 counts as missing, while a negative number passes here and is refused by the
    // next check.
    require_options("Missing required option(s) : --plp, --out, --nsample", given,
                    {{kPlpOption.name, options.plp.empty()},
                     {kOutOption.name, options.out.empty()},
                     {"nsample", model.n_clusters == 0}});
    if (model.n_clusters < 0) error("--nsample must be at least 1, but is %d", model.n_clusters);
    require_probability(kDoubletPriorOption.name, model.doublet_prior);
    if (model.geno_error > 1) error("--geno-error must be at most 1, but is %g", model.geno_error);
    // Both commands parse before they open any file, so a clash ends the run while the inputs are
    // still intact.
    refuse_outputs_over_inputs(cluster_inputs(options, edition), cluster_outputs(options, edition));
    // Comes after the fatal checks, so a run that is refused does not also warn.
    if (edition == Edition::kOld) warn_of_unapplied_filters(given);
    return options;
}

}  // namespace tessary
