/*
 * Collects aligned blocks per droplet and keeps them as sorted, merged lists. New entries wait in
 * one batch shared by all droplets, which is dealt out when it is full or a result is asked for,
 * and land unsorted behind each list's merged front. A list is merged when its room runs out and
 * again before it is read, so adds and queries may alternate freely.
 */
#include "pileup/umi_blocks.h"

#include <algorithm>

namespace tessary {
namespace {

using Entry = UmiBlocks::Entry;

constexpr int32_t kNoLane = -1;
constexpr size_t kSmallestRoom = 8;
constexpr size_t kBatchSize = 1 << 17;

/// Whether `next`, which sorts after `entry`, is the same block or shares a position with it.
bool absorbs(const Entry& entry, const Entry& next) {
    if (entry.umi != next.umi || entry.lane != next.lane) return false;
    // Ends are inclusive, so 10-20 absorbs 20-30 but not 21-30. The second test catches duplicates
    // whose end lies before their beginning.
    return next.beg1 <= entry.end1 || (next.beg1 == entry.beg1 && next.end1 == entry.end1);
}

}  // namespace

void UmiBlocks::add(int32_t droplet, UmiKey umi, int32_t contig, bool reverse, AlignedBlock block) {
    // Contig 3 gives lane 6 forward and 7 reverse, or 6 for both when strands are together.
    const int32_t lane = 2 * contig + (reverse && strands_ == Strands::kApart ? 1 : 0);
    append(droplet, {umi, lane, block.beg1, block.end1});
}

void UmiBlocks::add_read(const WalkedRead& read, UmiKey umi) {
    if (read.blocks.empty()) append(read.droplet, {umi, kNoLane, 0, 0});
    for (const AlignedBlock& block : read.blocks)
        add(read.droplet, umi, read.tid, read.reverse, block);
}

void UmiBlocks::append(int32_t droplet, const Entry& entry) {
    pending_.push_back({droplet, entry});
    if (pending_.size() == kBatchSize) deal_out_pending();
}

void UmiBlocks::deal_out_pending() {
    for (const auto& [droplet, entry] : pending_) {
        if (droplet >= std::ssize(droplets_)) droplets_.resize(droplet + 1);
        std::vector<Entry>& entries = droplets_[droplet].entries;
        // A full list of 8 that merges to 5 keeps its room; one that merges to 6 has 2 free, no
        // more than 6 / 3, and reserves 18.
        if (entries.size() == entries.capacity()) {
            merge(droplets_[droplet]);
            // Room in proportion to the size keeps the merging linear in the number of reads.
            if (entries.capacity() - entries.size() <= entries.size() / 3)
                entries.reserve(entries.size() * 7 / 4 + kSmallestRoom);
        }
        entries.push_back(entry);
    }
    pending_.clear();
}

void UmiBlocks::merge(Droplet& droplet) const {
    std::vector<Entry>& entries = droplet.entries;
    // An empty list leaves here too, so the pass below can count on a first entry.
    if (droplet.n_merged == entries.size()) return;

    const auto in_order = [this](const Entry& a, const Entry& b) {
        if (a.umi != b.umi) return codec_.less(a.umi, b.umi);
        if (a.lane != b.lane) return a.lane < b.lane;
        return a.beg1 != b.beg1 ? a.beg1 < b.beg1 : a.end1 < b.end1;
    };
    const auto fresh = entries.begin() + droplet.n_merged;
    std::sort(fresh, entries.end(), in_order);
    std::inplace_merge(entries.begin(), fresh, entries.end(), in_order);

    auto last = entries.begin();
    for (auto next = last + 1; next != entries.end(); ++next) {
        if (!absorbs(*last, *next))
            *++last = *next;
        else if (next->end1 > last->end1)
            last->end1 = next->end1;
    }
    entries.erase(last + 1, entries.end());
    droplet.n_merged = entries.size();
}

std::span<const Entry> UmiBlocks::merged(int32_t droplet) {
    deal_out_pending();
    if (droplet >= std::ssize(droplets_)) return {};
    merge(droplets_[droplet]);
    return droplets_[droplet].entries;
}

int64_t UmiBlocks::count_umis(int32_t droplet) {
    const std::span<const Entry> entries = merged(droplet);
    int64_t count = 0;
    // Sorting puts a UMI's entries side by side, so a change of key marks a new UMI.
    for (size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].umi != entries[i - 1].umi) ++count;
    return count;
}

}  // namespace tessary
