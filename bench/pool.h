// A synthetic pooled single-cell experiment whose true answer is known.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/pool_settings.h"

namespace tessary {

/// The one source of chance. Measurements are comparable only while a seed gives the same pool, so
/// the order of the draws is fixed: never put two of them among the operands of one call.
struct Random {
    std::mt19937_64 engine;

    int below(int n) { return static_cast<int>(engine() % n); }
    double uniform() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
    bool chance(double probability) { return uniform() < probability; }
    int exponential(double mean) { return static_cast<int>(-mean * std::log(1 - uniform())); }
};

/// A half-open stretch of a contig.
struct Span {
    int beg0, end0;

    int length() const { return end0 - beg0; }
};

struct Pool {
    struct Gene {
        int contig;
        bool forward;
        std::vector<Span> exons;
        int length;  // of the exons together

        /// What a read covers that starts `offset` bases into the joined exons.
        std::vector<Span> aligned_blocks(int offset) const;
    };

    struct Site {
        int pos0;
        char alt;
        double alt_frequency;
        std::vector<uint8_t> haplotypes;  // two per donor, 1 = ALT
    };

    /// The same donor twice unless the droplet is a doublet.
    using Donors = std::array<int, 2>;

    struct Read {
        int contig, pos0;
        int gene, offset;
        int droplet, haplotype;
        uint32_t umi;
    };

    int donors;
    int contig_length;
    std::vector<Gene> genes;
    std::vector<std::vector<Site>> sites;  // per contig, by position
    std::vector<Donors> cells;             // in the first droplets; the others are empty
    std::vector<Read> reads;               // by contig and position

    int contigs() const { return static_cast<int>(sites.size()); }
};

Pool draw_pool(const PoolSettings& settings, Random& random);

constexpr char kBases[] = "ACGT";

/// An index into `kBases`. The reference is a hash of the position, so it is never stored.
int reference_base(int contig, int pos0);

/// The names that the files use.
std::string contig_name(int contig);
std::string donor_name(int donor);
std::string gene_number(int gene);
std::string barcode_of(int droplet);
std::string umi_text(uint32_t umi);

}  // namespace tessary
