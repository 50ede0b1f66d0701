// What each droplet showed at each SNP, one entry per UMI.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "droplet/hash_index.h"
#include "droplet/umi_codec.h"

namespace tessary {

constexpr int kRefAllele = 0, kAltAllele = 1, kOtherAllele = 2;

/// One UMI at one SNP: the allele and base quality of its first read, and its number of reads.
class umi_word {
public:
    static constexpr int kMaxQuality = 127;
    static constexpr int kMaxCount = 0xFFFF;

    /// A UMI that has been seen once. The quality is held to 0..kMaxQuality.
    umi_word(int allele, int quality)
        : bits_(static_cast<uint32_t>(allele) << 24 |
                static_cast<uint32_t>(std::clamp(quality, 0, kMaxQuality)) << 16 | 1) {}

    int allele() const { return static_cast<int>(bits_ >> 24); }
    int quality() const { return static_cast<int>(bits_ >> 16 & 0xFF); }
    int count() const { return static_cast<int>(bits_ & kMaxCount); }

    void repeat() {
        if (count() < kMaxCount) ++bits_;
    }

private:
    uint32_t bits_;
};

/// The UMIs of one droplet at one SNP, in the byte-wise order of their texts.
using umi_map = std::span<const umi_word>;

/// A SNP and a droplet that has at least one UMI there.
struct Coverage {
    int32_t snp;
    int32_t cell;
    uint32_t first_umi;  // where the store keeps the words
    uint32_t n_umis;
};

/// A SNP is open while observations of it can still arrive, and its UMI texts are kept to
/// recognise repeats. Once it is settled only the words remain, sorted, at a fraction of the size.
class ObservationStore {
public:
    /// Records an observation of an open SNP; true when the UMI is new for this SNP and droplet.
    bool add(int32_t snp, int32_t cell, UmiKey umi, umi_word word);

    /// The same, faster, for a UMI that is known to occur this once only.
    void add_unique(int32_t snp, int32_t cell, UmiKey umi, umi_word word) {
        open_.push_back({umi, snp, cell, word});
    }

    /// Takes note that the SNPs below `snp` get no more observations. They are settled in batches.
    void close_before(int32_t snp, const UmiCodec& codec);

    /// Settles every SNP.
    void close_all(const UmiCodec& codec);

    /// What has been settled, by SNP and then by droplet.
    std::span<const Coverage> coverage() const { return settled_; }
    umi_map umis(const Coverage& pair) const { return {&words_[pair.first_umi], pair.n_umis}; }

    /// Drops what has been settled for the marked droplets.
    void drop_cells(const std::vector<bool>& marked);

private:
    struct Observation {
        UmiKey umi;
        int32_t snp;
        int32_t cell;
        umi_word word;
    };

    /// The fewest open observations worth sorting; their index still fits the processor's cache.
    static constexpr size_t kSmallestBatch = 1 << 13;

    /// The position in `open_` of this UMI at this SNP and droplet; `position` when it is new.
    size_t locate(const Observation& observation, size_t position);
    void settle(std::span<Observation> batch, const UmiCodec& codec);

    std::vector<Observation> open_;
    HashIndex index_;  // over `open_`
    size_t next_batch_ = kSmallestBatch;
    std::vector<Coverage> settled_;
    std::vector<umi_word> words_;
};

}  // namespace tessary
