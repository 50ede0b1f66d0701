#include "pileup/read_tags.h"

#include <charconv>
#include <cinttypes>
#include <cstdlib>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

constexpr std::string_view kMissing = ".";
constexpr int64_t kMostWarnings = 10;

void check_tag_name(const std::string& name, const char* kind, const CommandIdentity& command) {
    // An empty name passes, since it stands for a run without that tag; umi() then makes up a
    // random text.
    if (!name.empty() && name.size() != 2)
        error("%s Cannot recognize %s tag %s. It is suppose to be a length 2 string",
              command.error_prefix().c_str(), kind, name.c_str());
}

}  // namespace

ReadTags::ReadTags(const SAMFilteredReader& reads, const WalkOptions& options,
                   const WalkRules& rules)
    : reads_(reads),
      rules_(rules),
      group_tag_{options.tag_group, options.skip_empty_group,   "Droplet/Cell",
                 "group",           "missing Droplet/Cell tag", "droplet/cell barcode"},
      umi_tag_{options.tag_umi, options.skip_empty_umi, "UMI", "UMI", "UMI", "UMI"} {
    check_tag_name(options.tag_group, "group", rules.command);
    check_tag_name(options.tag_umi, "UMI", rules.command);
}

void ReadTags::take(const bam1_t* read) {
    // stand_in_for describes this record in its warning, so it must stay alive until barcode() and
    // umi() have been called.
    read_ = read;
    if (!find_text_tags(read, {group_tag_.name, umi_tag_.name}, texts_))
        error("The tags of read %s in %s are damaged", bam_get_qname(read),
              reads_.sam_file_name.c_str());
    // The pileup's files split their rows at white space, which would shift the later columns.
    for (size_t i = 0; i < texts_.size(); ++i)
        if (texts_[i] && texts_[i]->find(' ') != std::string_view::npos)
            error("The %s tag of read %s in %s holds a space, which a pileup cannot hold",
                  (i == 0 ? group_tag_ : umi_tag_).name.c_str(), bam_get_qname(read),
                  reads_.sam_file_name.c_str());
}

// An empty text counts as none: the pileup's files, split at white space, would lose its column.
std::optional<std::string_view> ReadTags::barcode() {
    if (!has_barcodes()) return kMissing;
    return texts_[0] && !texts_[0]->empty() ? texts_[0] : stand_in_for(group_tag_);
}

std::optional<std::string_view> ReadTags::umi() {
    if (!umi_tag_.name.empty())
        return texts_[1] && !texts_[1]->empty() ? texts_[1] : stand_in_for(umi_tag_);
    // Two hexadecimal digits per byte hold any int, and std::rand() is never negative, so no sign
    // needs room.
    char digits[2 * sizeof(int)];
    char* const end = std::to_chars(digits, digits + sizeof digits, std::rand(), 16).ptr;
    // The result points into random_umi_, which the next call overwrites. A second call for the
    // same read also draws a new number.
    return random_umi_.assign(rules_.random_umi_prefix).append(digits, end - digits);
}

std::optional<std::string_view> ReadTags::stand_in_for(Tag& tag) {
    if (tag.skip_missing) return std::nullopt;
    // `missing` does not include this read yet, so the first 10 get a warning, the 11th gets the
    // notice of suppression, and later ones are only counted.
    if (tag.missing < kMostWarnings)
        notice("WARNING: Cannot find %s tag %s from %" PRId64 "-th read %s at %s:%" PRId64
               "-%" PRId64 ". Treating all of them as a single %s",
               tag.label, tag.name.c_str(), reads_.n_read, bam_get_qname(read_),
               contig_label(reads_.hdr.get(), read_->core.tid), read_->core.pos, bam_endpos(read_),
               tag.unit);
    else if (tag.missing == kMostWarnings)
        notice("WARNING: Suppressing 10+ %s warnings...", tag.suppression_label);
    ++tag.missing;
    return kMissing;
}

void ReadTags::report_suppressed() const {
    // The total includes the ten that were shown: 11 missing tags are reported as 11, while 10
    // print nothing here.
    for (const Tag* tag : {&umi_tag_, &group_tag_})
        if (tag->missing > kMostWarnings)
            notice("WARNING: Suppressed a total of %" PRId64 " %s warnings...", tag->missing,
                   tag->total_label);
}

}  // namespace tessary
