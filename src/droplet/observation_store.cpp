/*
 * Gathers observations in an open list, where a hash index finds repeated UMIs, and moves them in
 * sorted batches into an array of words and a list of SNP and droplet pairs that point into it.
 * The pairs stay ordered by SNP across batches provided that no observation arrives for a SNP
 * already closed.
 */
#include "droplet/observation_store.h"

#include <limits>

#include "framework/Error.h"

namespace tessary {
namespace {

uint32_t hash_of(UmiKey umi, int32_t snp, int32_t cell) {
    constexpr uint64_t kOddMixer = 0x9E3779B97F4A7C15;
    const uint64_t pair = static_cast<uint64_t>(snp) << 32 | static_cast<uint32_t>(cell);
    const uint64_t mixed = (pair * kOddMixer + umi) * kOddMixer;
    return static_cast<uint32_t>((mixed ^ mixed >> 32) * kOddMixer >> 32);
}

}  // namespace

size_t ObservationStore::locate(const Observation& observation, size_t position) {
    const auto is_same = [&](int32_t i) {
        const Observation& known = open_[i];
        return known.umi == observation.umi && known.snp == observation.snp &&
               known.cell == observation.cell;
    };
    return index_.find_or_add(hash_of(observation.umi, observation.snp, observation.cell), is_same,
                              position);
}

bool ObservationStore::add(int32_t snp, int32_t cell, UmiKey umi, umi_word word) {
    const Observation observation{umi, snp, cell, word};
    // The index notes the position that a new entry is about to get, so the push below must follow
    // before anything else is added.
    const size_t position = locate(observation, open_.size());
    if (position < open_.size()) {
        open_[position].word.repeat();
        return false;
    }
    open_.push_back(observation);
    return true;
}

void ObservationStore::close_before(int32_t snp, const UmiCodec& codec) {
    if (open_.size() < next_batch_) return;

    const auto closed = std::partition(open_.begin(), open_.end(),
                                       [snp](const Observation& o) { return o.snp >= snp; });
    settle({closed, open_.end()}, codec);
    open_.erase(closed, open_.end());

    // Doubling keeps the work linear when one deeply covered SNP stays open for long.
    next_batch_ = std::max(kSmallestBatch, 2 * open_.size());
    // Partitioning has moved the entries, so the index is rebuilt with their new positions. With
    // 5000 left open the next batch starts at 10000, with 1000 at 8192.
    index_.reset(next_batch_);
    for (size_t i = 0; i < open_.size(); ++i) locate(open_[i], i);
}

void ObservationStore::close_all(const UmiCodec& codec) {
    index_.reset(0);
    words_.reserve(words_.size() + open_.size());
    settled_.reserve(settled_.size() + open_.size());
    settle(open_, codec);
    // A fresh vector gives the memory back, which `clear` would not.
    open_ = std::vector<Observation>();
}

void ObservationStore::settle(std::span<Observation> batch, const UmiCodec& codec) {
    if (words_.size() + batch.size() > std::numeric_limits<uint32_t>::max())
        error("Too many UMIs at SNPs for one run. Split the barcodes with --group-list");

    std::ranges::sort(batch, [&codec](const Observation& a, const Observation& b) {
        if (a.snp != b.snp) return a.snp < b.snp;
        return a.cell != b.cell ? a.cell < b.cell : codec.less(a.umi, b.umi);
    });
    // Sorting has made the UMIs of a pair neighbours. With 10 words stored, a new pair of 3 UMIs
    // gets `first_umi` 10 and `n_umis` 3.
    for (const Observation& o : batch) {
        if (settled_.empty() || settled_.back().snp != o.snp || settled_.back().cell != o.cell)
            settled_.push_back({o.snp, o.cell, static_cast<uint32_t>(words_.size()), 0});
        ++settled_.back().n_umis;
        words_.push_back(o.word);
    }
}

// The words stay where they are, so the offsets of the remaining pairs still hold.
void ObservationStore::drop_cells(const std::vector<bool>& marked) {
    std::erase_if(settled_, [&](const Coverage& pair) { return marked[pair.cell]; });
}

}  // namespace tessary
