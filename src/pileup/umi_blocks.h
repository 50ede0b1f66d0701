// The stretches of the reference that the reads of each droplet and UMI cover.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "droplet/umi_codec.h"
#include "pileup/walk_sink.h"

namespace tessary {

/// Blocks of one UMI, strand and contig are merged where they overlap, not where they only touch.
class UmiBlocks {
public:
    /// An unstranded set takes every block for a forward one.
    enum class Strands { kApart, kTogether };

    /// One block, packed because there are about as many as reads.
    struct [[gnu::packed, gnu::aligned(4)]] Entry {
        UmiKey umi;
        int32_t lane;  // 2 * contig + reverse; negative for a UMI's read without any block
        int32_t beg1;
        int32_t end1;

        bool has_block() const { return lane >= 0; }
        int32_t contig() const { return lane / 2; }
        bool reverse() const { return lane % 2 != 0; }
        int32_t length() const { return end1 - beg1 + 1; }
    };

    /// `codec` is the one that makes the keys.
    UmiBlocks(Strands strands, const UmiCodec& codec) : strands_(strands), codec_(codec) {}

    void add(int32_t droplet, UmiKey umi, int32_t contig, bool reverse, AlignedBlock block);

    /// Adds a read's blocks. Its UMI counts even when there are none.
    void add_read(const WalkedRead& read, UmiKey umi);

    /// The droplet's merged blocks, by UMI text, lane and position.
    std::span<const Entry> merged(int32_t droplet);

    int64_t count_umis(int32_t droplet);

    Strands strands() const { return strands_; }

private:
    /// Blocks are appended as they come, and merged when their room has run out.
    struct Droplet {
        std::vector<Entry> entries;
        size_t n_merged = 0;  // this many at the front are sorted and merged
    };

    struct Pending {
        int32_t droplet;
        Entry entry;
    };

    void append(int32_t droplet, const Entry& entry);
    void deal_out_pending();
    void merge(Droplet& droplet) const;

    Strands strands_;
    const UmiCodec& codec_;
    std::vector<Droplet> droplets_;
    /// Successive reads belong to different droplets. Dealing their blocks out in batches keeps
    /// the ends of the droplets' lists in the processor's cache.
    std::vector<Pending> pending_;
};

}  // namespace tessary
