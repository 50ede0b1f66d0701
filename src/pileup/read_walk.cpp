#include "pileup/read_walk.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "framework/Error.h"
#include "hts/hts_utils.h"

namespace tessary {
namespace {

/// The quality byte of a read that has no qualities. It ranks below every real one.
constexpr uint8_t kNoQuality = 0xFF;

bool is_mapped(const bam1_t* record) {
    return record->core.tid >= 0 && !(record->core.flag & BAM_FUNMAP);
}

int allele_of(char base, const SiteWindow::Site& site) {
    if (base == site.ref) return kRefAllele;
    return base == site.alt ? kAltAllele : kOtherAllele;
}

}  // namespace

ReadWalk::ReadWalk(WalkInputs& inputs, const WalkOptions& options, const WalkRules& rules)
    : inputs_(inputs), options_(options), rules_(rules), tags_(inputs.reads, options, rules) {}

ReadWalk::Counts ReadWalk::run(WalkSink& sink) {
    if (!options_.vcf.empty())
        window_.emplace(inputs_.variants, options_.sam, inputs_.reads.hdr.get(), rules_, sink);
    while (const bam1_t* record = inputs_.reads.read()) visit(record, sink);
    if (window_) window_->check_rest_of_vcf();
    inputs_.variants.cdr.stop_reading();
    // Most often the list writes its barcodes otherwise than the tags do, say without a suffix.
    if (counts_.considered_barcode == 0 && counts_.ignored_barcode > 0)
        warning(
            "No read of %s has a barcode of %s. Check that the list writes them as the %s tags do",
            options_.sam.c_str(), options_.group_list.c_str(), options_.tag_group.c_str());
    return counts_;
}

void ReadWalk::visit(const bam1_t* record, WalkSink& sink) {
    if (record->core.flag & options_.exclude_flag.value_or(0)) {
        ++counts_.excluded_by_flag;
        return;
    }

    WalkedRead read;
    AlignedBlock span{};
    read.mapped = is_mapped(record);
    if (read.mapped) {
        if (window_) check_order(record);
        span = find_blocks(record);
        read.tid = record->core.tid;
        read.blocks = blocks_;
    }
    read.reverse = bam_is_rev(record);
    read.on_vcf_contig = window_ && window_->advance(read.tid, span);
    // An unmapped read is on no contig that the VCF could lack: it is a read without a base.
    if (read.mapped && !read.on_vcf_contig && rules_.drop_reads_off_vcf_contigs) return;

    tags_.take(record);
    const std::optional<std::string_view> barcode = tags_.barcode();
    if (!barcode) return;
    const TextTable& group = inputs_.group_barcodes;
    if (!group.empty() && tags_.has_barcodes() && !group.contains(*barcode)) {
        ++counts_.ignored_barcode;
        return;
    }
    ++counts_.considered_barcode;
    read.droplet = sink.add_droplet(*barcode);

    const std::optional<std::string_view> umi = tags_.umi();
    if (!umi) return;
    read.umi = *umi;

    if (read.on_vcf_contig) look_up_sites(record, read);
    sink.add_read(read);
}

void ReadWalk::check_order(const bam1_t* record) {
    const bam1_core_t& core = record->core;
    if (std::pair(core.tid, core.pos) < std::pair(previous_tid_, previous_pos0_)) {
        const sam_hdr_t* header = inputs_.reads.hdr.get();
        error("%s is not sorted by coordinate: a read at %s:%" PRId64
              " comes after one at %s:%" PRId64,
              options_.sam.c_str(), sam_hdr_tid2name(header, core.tid), core.pos + 1,
              sam_hdr_tid2name(header, previous_tid_), previous_pos0_ + 1);
    }
    previous_tid_ = core.tid;
    previous_pos0_ = core.pos;
}

/// Fills `blocks_` and returns the span of the whole read.
AlignedBlock ReadWalk::find_blocks(const bam1_t* record) {
    blocks_.clear();
    int64_t pos0 = record->core.pos;
    bool in_match_run = false;  // aligners that tell = from X would otherwise cut at every X
    for (const uint32_t operation : std::span(bam_get_cigar(record), record->core.n_cigar)) {
        const int kind = bam_cigar_op(operation);
        const bool is_match_or_mismatch = kind == BAM_CEQUAL || kind == BAM_CDIFF;
        const int64_t end1 = pos0 + bam_cigar_oplen(operation);
        if (is_match_or_mismatch && in_match_run)
            blocks_.back().end1 = static_cast<int32_t>(end1);
        else if (is_match_or_mismatch || kind == BAM_CMATCH)
            blocks_.push_back({static_cast<int32_t>(pos0 + 1), static_cast<int32_t>(end1)});
        in_match_run = is_match_or_mismatch;
        if (bam_cigar_type(kind) & kConsumesReference) pos0 = end1;
    }

    const int64_t beg1 = record->core.pos + 1;
    const int64_t end1 = std::max(beg1, pos0);
    if (beg1 < 1 || end1 >= std::numeric_limits<int32_t>::max())
        error("Read %s of %s lies at %s:%" PRId64 "-%" PRId64 ", outside the supported positions",
              bam_get_qname(record), options_.sam.c_str(),
              contig_label(inputs_.reads.hdr.get(), record->core.tid), beg1, end1);
    return {static_cast<int32_t>(beg1), static_cast<int32_t>(end1)};
}

void ReadWalk::look_up_sites(const bam1_t* record, WalkedRead& read) {
    bases_.clear();
    // Going block by block skips the sites in introns, which can be thousands.
    for (const AlignedBlock& block : blocks_) {
        for (const SiteWindow::Site& site : window_->sites_in(block)) {
            const AlignedBase found = aligned_base_at(record, site.pos1 - 1);
            if (found.offset < 0 || found.base == 'N') continue;
            read.covers_site = true;

            const int32_t quality = found.quality == kNoQuality ? -1 : found.quality;
            const int32_t tail_distance =
                std::min(found.offset + 1, record->core.l_qseq - found.offset);
            if (quality < options_.min_bq || tail_distance < options_.min_td) continue;
            bases_.push_back(
                {site.id, allele_of(found.base, site), std::min(quality, options_.cap_bq)});
        }
    }
    read.bases = bases_;
    read.first_open_site = window_->first_open_site();
}

}  // namespace tessary
