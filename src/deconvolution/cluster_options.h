// The options of kithra and kithra-old. Each accepts a few that have an effect only in the other.
#pragma once

#include <cstdint>
#include <string>

#include "deconvolution/common_options.h"

namespace tessary {

/// The files that the two commands write under --out.
constexpr const char *kLmixSuffix = ".lmix", *kLdistSuffix = ".ldist.gz";
constexpr const char *kInitialCallsSuffix = ".clust0.samples.gz",
                     *kInitialVcfSuffix = ".clust0.vcf.gz";
constexpr const char *kCallsSuffix = ".clust1.samples.gz", *kVcfSuffix = ".clust1.vcf.gz";

/// Which of the two commands is running.
enum class Edition { kCurrent, kOld };

struct ClusterModel {
    int32_t n_clusters = 0;  // individuals in the pool
    double doublet_prior = 0.5;
    double geno_error = 0.1;  // weight of the population in a cluster's genotype probabilities
};

struct ClusterOptions {
    std::string plp;           // prefix of the pileup file set
    std::string init_cluster;  // file of barcodes and their clusters to start from
    std::string out;           // prefix of the results
    bool aux_files = false;    // also write the initial clusters
    ClusterModel model;
    double frac_init_clust = 1.0;  // share of the droplets that the initial clustering places

    // kithra only.
    PileupFilters filters;
    bool randomize_singlet_score = false;
    int32_t seed = 0;  // 0: the clock

    // kithra-old only.
    double bf_thres = 5.41;          // log Bayes factor that a pair of droplets needs for a vote
    int32_t iter_init = 10;          // above 0: the voting is repeated
    bool keep_init_missing = false;  // the repeats leave droplets without a cluster alone
};

/// Missing and unusable values are fatal.
ClusterOptions parse_cluster_options(int32_t argc, char** argv, Edition edition);

}  // namespace tessary
