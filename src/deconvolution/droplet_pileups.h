// The genotype likelihoods of every droplet at every SNP that it covers: what clustering works on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "droplet/sc_drop_seq.h"

namespace tessary {

/// The cluster of each droplet, or `kUnassigned`.
using Assignment = std::vector<int32_t>;
constexpr int32_t kUnassigned = -1;

/// A SNP that at least one droplet covers.
struct CoveredSnp {
    struct Droplet {
        int32_t cell;
        const snp_droplet_pileup* pileup;
    };

    int32_t snp;
    ByGenotype priors;              // the frequencies of the genotypes in the population
    std::vector<Droplet> droplets;  // by id

    /// Makes each cluster's pileup that of its members. Without members it is the default one.
    void merge_clusters(const Assignment& assignment, std::span<snp_droplet_pileup> clusters) const;
};

/// The pileups are those of two cells with equal shares.
class DropletPileups {
public:
    /// The library must be finished, and outlive this.
    explicit DropletPileups(const sc_dropseq_lib_t& library);
    DropletPileups(const DropletPileups&) = delete;
    DropletPileups& operator=(const DropletPileups&) = delete;

    const sc_dropseq_lib_t& library() const { return library_; }
    int32_t size() const { return library_.nbcs(); }

    /// Both are ordered by SNP id.
    std::span<const SnpPileup> of_droplet(int32_t cell) const { return by_droplet_[cell]; }
    std::span<const CoveredSnp> covered_snps() const { return covered_; }

    /// Where a covered SNP stands in `covered_snps`.
    size_t index_of(int32_t snp) const { return index_by_snp_[snp]; }

private:
    const snp_droplet_pileup* pileup_of(umi_map umis);

    const sc_dropseq_lib_t& library_;
    std::unordered_map<std::string_view, snp_droplet_pileup> distinct_;  // by the UMIs' bytes
    std::vector<std::vector<SnpPileup>> by_droplet_;
    std::vector<CoveredSnp> covered_;
    std::vector<int32_t> index_by_snp_;
};

}  // namespace tessary
