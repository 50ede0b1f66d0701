// What a walk over reads and variant sites finds, and the receiver to which it reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "droplet/sc_drop_seq.h"

namespace tessary {

/// A stretch of the reference to which a read aligns without a gap; both ends are 1-based.
struct AlignedBlock {
    int32_t beg1;
    int32_t end1;

    int32_t length() const { return end1 - beg1 + 1; }
};

/// A read's base at a site, which has passed the base filters.
struct SiteBase {
    int32_t site;
    int32_t allele;
    int32_t quality;  // capped
};

/// A read that the walk keeps. What it refers to lasts until the next read.
struct WalkedRead {
    int32_t droplet = 0;
    std::string_view umi;
    int32_t tid = -1;  // contig id in the reads' header
    bool mapped = false;
    bool reverse = false;
    std::span<const AlignedBlock> blocks;

    bool on_vcf_contig = false;
    bool covers_site = false;  // it has a base at a site, passing or not
    std::span<const SiteBase> bases;
    int32_t first_open_site = 0;  // no later read reaches a site with a lower id
};

class WalkSink {
public:
    virtual ~WalkSink() = default;

    /// The variant reader has just read its first record, which `add_site` gets later.
    virtual void inspect_first_variant() {}

    /// The variant reader's newest record, without its frequency. Answers the site's id, counting
    /// up from 0, or nothing for a site that is not to be looked up.
    virtual std::optional<int32_t> add_site(sc_snp_t site) = 0;

    /// Answers the id of the barcode's droplet.
    virtual int32_t add_droplet(std::string_view barcode) = 0;

    virtual void add_read(const WalkedRead& read) = 0;
};

}  // namespace tessary
