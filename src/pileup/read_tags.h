// Takes the droplet barcode and the UMI from a read's tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hts/text_tags.h"
#include "pileup/walk_settings.h"

namespace tessary {

class ReadTags {
public:
    /// A tag name that is neither empty nor two characters long is fatal.
    ReadTags(const SAMFilteredReader& reads, const WalkOptions& options, const WalkRules& rules);

    /// False when the user wants all reads in the one droplet ".".
    bool has_barcodes() const {
        return !group_tag_.name.empty() || rules_.empty_tag_group_is_missing_tag;
    }

    /// Moves on to a read. Damaged tags are fatal.
    void take(const bam1_t* read);

    /// A read without the tag gets "." and a warning, or nothing when it is to be dropped.
    /// The text lasts until the next read.
    std::optional<std::string_view> barcode();
    std::optional<std::string_view> umi();

    /// Reads that lacked the barcode tag and were given ".", not dropped.
    int64_t without_barcode_tag() const { return group_tag_.skip_missing ? 0 : group_tag_.missing; }

    /// Gives the totals of the warnings that were too many to print.
    void report_suppressed() const;

private:
    struct Tag {
        std::string name;
        bool skip_missing;
        // How the warnings speak of it.
        const char* label;
        const char* unit;
        const char* suppression_label;
        const char* total_label;
        int64_t missing = 0;
    };

    std::optional<std::string_view> stand_in_for(Tag& tag);

    const SAMFilteredReader& reads_;
    WalkRules rules_;
    Tag group_tag_;
    Tag umi_tag_;

    const bam1_t* read_ = nullptr;
    TagTexts texts_;  // its barcode and its UMI
    std::string random_umi_;
};

}  // namespace tessary
