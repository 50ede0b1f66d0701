/*
 * One pass over the alignments drives the rest: run() sends each record through visit(), which
 * filters it, moves the site window up to it, settles its droplet and UMI, and hands what is left
 * to the sink. The window only moves forward, so coordinate order is checked before it advances.
 * The block and base buffers are refilled for the current read, while the counters grow over the
 * whole walk. Those counters, with the reader's own, later let why_nothing_was_found() go through
 * the stages in the same order as the walk and explain the first that left nothing.
 */
#include "pileup/read_walk.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/hts_utils.h"
#include "hts/reader_support.h"

namespace tessary {
namespace {

/// The quality byte of a read that has no qualities. It ranks below every real one.
constexpr uint8_t kNoQuality = 0xFF;

// Both tests are needed: an unmapped read is often placed at its mapped mate's contig and
// position, so a valid tid alone does not show an alignment.
bool is_mapped(const bam1_t* record) {
    return record->core.tid >= 0 && !(record->core.flag & BAM_FUNMAP);
}

// REF is tested first, so at a site whose REF and ALT bases are equal a matching base counts as
// REF and none can count as ALT.
int allele_of(char base, const SiteWindow::Site& site) {
    if (base == site.ref) return kRefAllele;
    return base == site.alt ? kAltAllele : kOtherAllele;
}

/// "1 site", "3 sites".
std::string counted(int64_t count, const char* thing) {
    std::string text;
    append(text, count, ' ', thing, plural_s(count));
    return text;
}

/// "0x400", "0x4 and 0x400": the bits of `flags`, lowest first.
std::string flag_bits(int32_t flags) {
    std::string text;
    // Shifting past bit 30 makes `bit` negative, and `bit > 0` then ends the loop. With flags
    // 0x404 it appends 0x4, then 0x400; with 0 it appends nothing.
    for (int32_t bit = 1; bit > 0 && bit <= flags; bit <<= 1)
        if (flags & bit) catprintf(text, "%s0x%x", text.empty() ? "" : " and ", bit);
    return text;
}

/// " (each with 0x4, unmapped)": the bits of `flags` that make a read one of the usual kinds.
std::string common_flags(int32_t flags) {
    static constexpr struct {
        int32_t bit;
        const char* kind;
    } kKinds[] = {{BAM_FUNMAP, "unmapped"},
                  {BAM_FSECONDARY, "secondary"},
                  {BAM_FQCFAIL, "QC-failed"},
                  {BAM_FDUP, "duplicate"},
                  {BAM_FSUPPLEMENTARY, "supplementary"}};
    std::string text;
    // For 0x404 this gives " (each with 0x4, unmapped; 0x400, duplicate)". Bits outside the table
    // are passed over, and if no bit is in it the text stays empty, without even the closing
    // bracket.
    for (const auto& kind : kKinds)
        if (flags & kind.bit)
            catprintf(text, "%s0x%x, %s", text.empty() ? " (each with " : "; ", kind.bit,
                      kind.kind);
    return text.empty() ? text : text + ")";
}

/// "--tag-group CB", or "--tag-group ''" for the empty name.
std::string tag_option(const char* option, const std::string& name) {
    return strprintf("%s %s", option, name.empty() ? "''" : name.c_str());
}

}  // namespace

// The options and rules are copied but the inputs are held by reference, so the inputs must
// outlive the walk.
ReadWalk::ReadWalk(WalkInputs& inputs, const WalkOptions& options, const WalkRules& rules)
    : inputs_(inputs), options_(options), rules_(rules), tags_(inputs.reads, options, rules) {}

ReadWalk::Counts ReadWalk::run(WalkSink& sink) {
    // The window needs the sink, so it is built here and not in the constructor. Building it
    // already reads variants, so the sink can be given sites before the first read arrives.
    if (!options_.vcf.empty())
        window_.emplace(inputs_.variants, options_.sam, inputs_.reads.hdr.get(), rules_, sink);
    while (const bam1_t* record = inputs_.reads.read()) visit(record, sink);
    // Records beyond the last read have not been read yet. Going through them still finds a VCF
    // that is out of order there, or one that comes late to a contig whose reads have already gone
    // by.
    if (window_) window_->check_rest_of_vcf();
    inputs_.variants.cdr.stop_reading();
    // Reads are ignored only for a barcode that the list lacks, so this means that the list
    // matched none of those that got as far as the barcode test. When untagged reads are dropped,
    // without_barcode_tag() is 0 and cannot equal the positive count, which leaves the second
    // warning.
    if (counts_.considered_barcode == 0 && counts_.ignored_barcode > 0) {
        const int64_t untagged = tags_.without_barcode_tag();
        // Then the list is not to blame: every read got the barcode ".".
        if (untagged == counts_.ignored_barcode)
            warning("No read of %s has a barcode of %s: none of the %" PRId64
                    " read%s that passed the read filters has the tag of %s. Name the tag of the "
                    "barcodes with --tag-group",
                    options_.sam.c_str(), options_.group_list.c_str(), untagged, plural_s(untagged),
                    tag_option("--tag-group", options_.tag_group).c_str());
        // Most often the list writes its barcodes otherwise than the tags do, say without a
        // suffix.
        else
            warning(
                "No read of %s has a barcode of %s. Check that the list writes them as the %s "
                "tags do",
                options_.sam.c_str(), options_.group_list.c_str(), options_.tag_group.c_str());
    }
    return counts_;
}

// Each early return ends the read at that stage, and the counters depend on this order:
// considered_barcode, for one, includes the reads that are then dropped for lack of a UMI.
void ReadWalk::visit(const bam1_t* record, WalkSink& sink) {
    // Without the option the mask is 0, which matches no read.
    if (record->core.flag & options_.exclude_flag.value_or(0)) {
        ++counts_.excluded_by_flag;
        return;
    }

    WalkedRead read;
    AlignedBlock span{};
    read.mapped = is_mapped(record);
    if (read.mapped) {
        // This has to come before advance(), which discards the sites behind the read for good.
        // Without a VCF the order does not matter and is not checked; unmapped reads are not
        // checked either.
        if (window_) check_order(record);
        span = find_blocks(record);
        read.tid = record->core.tid;
        read.blocks = blocks_;
    }
    read.reverse = bam_is_rev(record);
    // The window advances before the barcode is known, because a read that --group-list drops may
    // still have its sites looked up below.
    read.on_vcf_contig = window_ && window_->advance(read.tid, span);
    // An unmapped read is on no contig that the VCF could lack: it is a read without a base.
    if (read.mapped && !read.on_vcf_contig && rules_.drop_reads_off_vcf_contigs) return;
    counts_.on_vcf_contigs += read.on_vcf_contig;

    // The tags must be taken before barcode() and umi() are asked, and the texts these return last
    // only until the next read is taken.
    tags_.take(record);
    const std::optional<std::string_view> barcode = tags_.barcode();
    if (!barcode) {
        ++counts_.without_barcode;
        return;
    }
    const TextTable& group = inputs_.group_barcodes;
    // The list is not applied when it is empty, nor when all reads go to the one droplet ".",
    // which it would hardly name.
    if (!group.empty() && tags_.has_barcodes() && !group.contains(*barcode)) {
        ++counts_.ignored_barcode;
        if (read.on_vcf_contig && counts_.covering_site == 0)
            note_where_no_site_is_covered(read, span, false);
        return;
    }
    ++counts_.considered_barcode;
    // The droplet is added before the UMI is looked at, so the sink can hold droplets of which no
    // read was kept.
    read.droplet = sink.add_droplet(*barcode);

    const std::optional<std::string_view> umi = tags_.umi();
    if (!umi) {
        ++counts_.without_umi;
        return;
    }
    read.umi = *umi;

    if (read.on_vcf_contig) {
        ++counts_.kept_on_vcf_contigs;
        look_up_sites(record, read);
        // Added before the test below, so the first read that covers a site already stops the
        // note-taking.
        counts_.covering_site += read.covers_site;
        if (counts_.covering_site == 0) note_where_no_site_is_covered(read, span, true);
    }
    // Reads without a base at a site, and unmapped ones too, reach the sink as well.
    sink.add_read(read);
}

void ReadWalk::check_order(const bam1_t* record) {
    const bam1_core_t& core = record->core;
    // Contigs compare first, then positions. Equal places are in order, and the starting pair (-1,
    // 0) lies before every mapped read.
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
    // With a 0-based start of 99, 10M5N10M gives the blocks 100-109 and 115-124, and 5=1X4= the
    // single block 100-109.
    for (const uint32_t operation : std::span(bam_get_cigar(record), record->core.n_cigar)) {
        const int kind = bam_cigar_op(operation);
        const bool is_match_or_mismatch = kind == BAM_CEQUAL || kind == BAM_CDIFF;
        const int64_t end1 = pos0 + bam_cigar_oplen(operation);
        if (is_match_or_mismatch && in_match_run)
            blocks_.back().end1 = static_cast<int32_t>(end1);
        else if (is_match_or_mismatch || kind == BAM_CMATCH)
            blocks_.push_back({static_cast<int32_t>(pos0 + 1), static_cast<int32_t>(end1)});
        // Any other operation ends the run, even an insertion, which takes no reference: from the
        // same start 5=1I5= gives the touching blocks 100-104 and 105-109.
        in_match_run = is_match_or_mismatch;
        if (bam_cigar_type(kind) & kConsumesReference) pos0 = end1;
    }

    const int64_t beg1 = record->core.pos + 1;
    // A CIGAR that takes up no reference leaves pos0 at the start, which would put the end before
    // the beginning. The maximum makes such a read one position long.
    const int64_t end1 = std::max(beg1, pos0);
    // The end must stay below the largest int32_t, not just reach it, because the window adds 1 to
    // it when it looks for the sites up to the read's end.
    if (beg1 < 1 || end1 >= std::numeric_limits<int32_t>::max())
        error("Read %s of %s lies at %s:%" PRId64 "-%" PRId64 ", outside the supported positions",
              bam_get_qname(record), options_.sam.c_str(),
              contig_label(inputs_.reads.hdr.get(), record->core.tid), beg1, end1);
    return {static_cast<int32_t>(beg1), static_cast<int32_t>(end1)};
}

// Needs find_blocks() and the window's advance() to have run for this same record: the first fills
// the blocks, the second sets the contig that sites_in() searches.
void ReadWalk::look_up_sites(const bam1_t* record, WalkedRead& read) {
    bases_.clear();
    // Going block by block skips the sites in introns, which can be thousands.
    for (const AlignedBlock& block : blocks_) {
        for (const SiteWindow::Site& site : window_->sites_in(block)) {
            const AlignedBase found = aligned_base_at(record, site.pos1 - 1);
            // A site where the read has no base, or an N, does not count as covered.
            if (found.offset < 0 || found.base == 'N') continue;
            read.covers_site = true;
            ++counts_.bases_at_sites;

            // Left at 255, a missing quality would pass as the best of all. As -1 it fails any
            // --min-BQ of 0 or more.
            const int32_t quality = found.quality == kNoQuality ? -1 : found.quality;
            // Counted from 1 at the nearer end: in a read of 100 bases, offsets 0 and 99 both give
            // 1 and offset 98 gives 2, so --min-TD 2 drops just the first and last base.
            const int32_t tail_distance =
                std::min(found.offset + 1, record->core.l_qseq - found.offset);
            const bool too_poor = quality < options_.min_bq;
            const bool too_near_an_end = tail_distance < options_.min_td;
            if (too_poor || too_near_an_end) {
                // A base that fails both tests adds to both counters, so their sum can exceed the
                // number of bases dropped.
                counts_.bases_below_min_bq += too_poor;
                counts_.bases_within_min_td += too_near_an_end;
                continue;
            }
            ++counts_.bases_passed;
            // The cap comes after the filter: with --min-BQ 20 and --cap-BQ 40, a quality of 60
            // passes and is handed on as 40.
            bases_.push_back(
                {site.id, allele_of(found.base, site), std::min(quality, options_.cap_bq)});
        }
    }
    read.bases = bases_;
    read.first_open_site = window_->first_open_site();
}

/// A run in which some kept read covers a site never needs this, so it stops costing at once.
void ReadWalk::note_where_no_site_is_covered(const WalkedRead& read, AlignedBlock span, bool kept) {
    // The span includes introns and deletions, so this also finds sites that lie between the
    // blocks, where the read has no base. If one read spans sites 5 and 6 and the next 6 and 7,
    // three are counted.
    for (const SiteWindow::Site& site : window_->sites_in(span)) {
        // Reads come sorted, so a site that an earlier one spanned has a lower id than the rest.
        if (site.id <= last_site_within_reads_) continue;
        ++counts_.sites_within_reads;
        last_site_within_reads_ = site.id;
    }
    if (kept) {
        // Reads come sorted, so each contig's come together.
        if (contigs_of_kept_reads_.empty() || contigs_of_kept_reads_.back() != read.tid) {
            contigs_of_kept_reads_.push_back(read.tid);
            names_of_kept_contigs_.emplace_back(contig_label(inputs_.reads.hdr.get(), read.tid));
        }
        return;
    }
    counts_.other_barcodes_on_vcf_contigs = true;
    counts_.other_barcodes_reach_a_site = counts_.other_barcodes_reach_a_site ||
                                          std::ranges::any_of(read.blocks, [&](AlignedBlock block) {
                                              // Blocks are searched here, not the span, since a
                                              // site inside an intron is not reached by the read.
                                              // Once one such read is found, the search is not run
                                              // again.
                                              return !window_->sites_in(block).empty();
                                          });
}

// Call it after run(), with the counts that run() returned: it also uses the window and the
// contigs noted on the way.
std::string ReadWalk::why_nothing_was_found(const Counts& counts) const {
    const SAMFilteredReader& reads = inputs_.reads;
    const char* sam = options_.sam.c_str();
    if (reads.n_read == 0) {
        if (options_.region.empty())
            return strprintf("%s holds no read. Check that it is the file of the aligned reads",
                             sam);
        return strprintf("%s holds no read in --region %s. Give a region that the reads cover", sam,
                         std::string(without_trailing_space(options_.region)).c_str());
    }

    // The reader's own filters and --exclude-flag drop different reads: of 100 read, with 30
    // skipped and 20 excluded, 50 passed.
    const int64_t passed = reads.n_read - reads.n_skipped - counts.excluded_by_flag;
    if (passed == 0) return why_no_read_passed(counts);

    // The walk has warned that the list and the tags spell the barcodes otherwise.
    if (counts.considered_barcode == 0 && counts.ignored_barcode > 0) return {};

    const int64_t kept = counts.considered_barcode - counts.without_umi;
    // With no tag missing, reads may still have been dropped for lying off the VCF's contigs,
    // which why_no_base_found() explains.
    if (kept == 0 && counts.without_barcode + counts.without_umi > 0)
        return why_no_read_kept(counts, passed);

    if (options_.vcf.empty()) return {};
    return why_no_base_found(counts, passed);
}

std::string ReadWalk::why_no_read_passed(const Counts& counts) const {
    const SAMFilteredReader& reads = inputs_.reads;
    const std::string in_region =
        options_.region.empty()
            ? ""
            : " in --region " + std::string(without_trailing_space(options_.region));
    std::string text = strprintf(
        "0 of %" PRId64 " read%s of %s%s passed the read filters: %" PRId64
        " %s a mapping quality below --min-MQ %d, %" PRId64 " a FLAG bit of --excl-flag %d",
        reads.n_read, plural_s(reads.n_read), options_.sam.c_str(), in_region.c_str(),
        reads.n_below_min_mapq, reads.n_below_min_mapq == 1 ? "has" : "have", options_.min_mq,
        reads.n_with_excluded_flag, options_.excl_flag);
    int32_t shared_flags = 0;  // that every dropped read has, and --excl-flag drops
    // Flags are named as the shared cause only if they hit all the skipped reads; when some fell
    // to mapping quality alone, no one flag explains the loss.
    if (reads.n_skipped > 0 && reads.n_with_excluded_flag == reads.n_skipped) {
        shared_flags = reads.flags_of_all_rejected & options_.excl_flag;
        text += common_flags(shared_flags);
    }
    if (counts.excluded_by_flag > 0)
        catprintf(text, ", and %" PRId64 " of the others a FLAG bit of --exclude-flag %d",
                  counts.excluded_by_flag, *options_.exclude_flag);
    text += ". Check that the file holds aligned reads, or relax the filters that drop them";
    // Relaxing --excl-flag alone would leave the reads to the command's own test.
    const int32_t also_excluded = shared_flags & options_.exclude_flag.value_or(0);
    // Nonzero only if --exclude-flag was given, so its value can be read here. With shared flags
    // 0x404 and --exclude-flag 0x400, the text names 0x400.
    if (also_excluded != 0)
        catprintf(text, ": --excl-flag %d and --exclude-flag %d both hold %s", options_.excl_flag,
                  *options_.exclude_flag, flag_bits(also_excluded).c_str());
    return text;
}

std::string ReadWalk::why_no_read_kept(const Counts& counts, int64_t passed) const {
    std::string dropped;
    if (counts.without_barcode > 0)
        catprintf(dropped, ", --skip-empty-group dropped %" PRId64 " that lack the tag of %s",
                  counts.without_barcode, tag_option("--tag-group", options_.tag_group).c_str());
    if (counts.without_umi > 0)
        catprintf(dropped, ", --skip-empty-umi dropped %" PRId64 " that lack the tag of %s",
                  counts.without_umi, tag_option("--tag-UMI", options_.tag_umi).c_str());
    if (counts.ignored_barcode > 0)
        catprintf(dropped, ", --group-list dropped %" PRId64 " of other barcodes",
                  counts.ignored_barcode);
    // The caller makes sure that at least one of the two counts is above 0, so "not the barcode"
    // in the choices below means the UMI.
    const bool both = counts.without_barcode > 0 && counts.without_umi > 0;
    return strprintf("No read was kept: of the %" PRId64
                     " read%s of %s that passed the read filters%s. "
                     "Name the %s, or leave out %s",
                     passed, plural_s(passed), options_.sam.c_str(), dropped.c_str(),
                     both ? "tags of the barcodes and UMIs with --tag-group and --tag-UMI"
                     : counts.without_barcode > 0 ? "tag of the barcodes with --tag-group"
                                                  : "tag of the UMIs with --tag-UMI",
                     both                         ? "--skip-empty-group and --skip-empty-umi"
                     : counts.without_barcode > 0 ? "--skip-empty-group"
                                                  : "--skip-empty-umi");
}

std::string ReadWalk::why_no_base_found(const Counts& counts, int64_t passed) const {
    const char* sam = options_.sam.c_str();
    const char* vcf = options_.vcf.c_str();
    // Counted before the barcode test, so this speaks of reads of any barcode, not just those of
    // the list.
    if (counts.on_vcf_contigs == 0)
        return strprintf(
            "No read covers a site of %s: none of the %" PRId64
            " read%s of %s that passed the read filters lies on a contig of the VCF. Give the "
            "sites of the contigs that the reads lie on",
            vcf, passed, plural_s(passed), sam);
    if (counts.covering_site == 0) return why_no_site_covered(counts, passed);
    if (counts.bases_passed > 0) return {};

    std::string failed;
    if (counts.bases_below_min_bq > 0)
        catprintf(failed, ", %" PRId64 " with a quality below --min-BQ %d",
                  counts.bases_below_min_bq, options_.min_bq);
    if (counts.bases_within_min_td > 0)
        catprintf(failed, ", %" PRId64 " within --min-TD %d of a read's end",
                  counts.bases_within_min_td, options_.min_td);
    // An option that drops every base by itself must be lowered; else either will do.
    const bool all_poor = counts.bases_below_min_bq == counts.bases_at_sites;
    // Of 10 bases, 10 poor and 4 near an end call for a lower --min-BQ, since lowering --min-TD
    // would free none. With 6 poor and the other 4 near an end, lowering either frees some.
    const bool all_near_an_end = counts.bases_within_min_td == counts.bases_at_sites;
    return strprintf(
        "No base at a site of %s passed the base filters: the reads of %s have %s there%s. "
        "Lower %s",
        vcf, sam, counted(counts.bases_at_sites, "base").c_str(), failed.c_str(),
        all_poor && all_near_an_end ? "--min-BQ and --min-TD"
        : all_poor                  ? "--min-BQ"
        : all_near_an_end           ? "--min-TD"
                                    : "--min-BQ or --min-TD");
}

// Reached only with a VCF and after the walk, so the window exists.
std::string ReadWalk::why_no_site_covered(const Counts& counts, int64_t passed) const {
    const char* sam = options_.sam.c_str();
    const char* vcf = options_.vcf.c_str();
    std::string text = strprintf("No read covers a site of %s: ", vcf);
    // Reads of other barcodes that reach sites, or that alone lie on the VCF's contigs, clear the
    // VCF.
    const bool none_kept_on_vcf_contigs = counts.kept_on_vcf_contigs == 0;
    const int64_t of_list = counts.considered_barcode - counts.without_umi;
    // Both flags are set only for reads that --group-list dropped, so without a list this branch
    // is not taken.
    if (counts.other_barcodes_reach_a_site ||
        (none_kept_on_vcf_contigs && counts.other_barcodes_on_vcf_contigs))
        return text +
               strprintf(
                   "%" PRId64 " read%s of %s passed the read filters, but none of the %" PRId64
                   " read%s of the barcodes of %s %s, though reads of other barcodes %s. Check "
                   "that %s names the droplets of cells, or leave out --group-list",
                   passed, plural_s(passed), sam, of_list, plural_s(of_list),
                   options_.group_list.c_str(),
                   none_kept_on_vcf_contigs ? "lies on a contig of the VCF"
                                            : "has a base at a site",
                   none_kept_on_vcf_contigs ? "do" : "have", options_.group_list.c_str());

    const BCFFilteredReader& variants = inputs_.variants;
    catprintf(text,
              "%" PRId64 " read%s of %s passed the read filters, %" PRId64
              " of them on the VCF's contigs, and the walk reached %s of the VCF, but ",
              passed, plural_s(passed), sam, counts.on_vcf_contigs,
              counted(variants.n_read - variants.n_skipped, "site").c_str());
    std::vector<std::string_view> contigs_without_sites;
    for (size_t i = 0; i < contigs_of_kept_reads_.size(); ++i) {
        // One contig with a site is enough to rule this cause out, so the names gathered so far
        // are cleared. The list stays filled only if every contig of the kept reads lacks a site.
        if (window_->has_read_site_on(contigs_of_kept_reads_[i])) {
            contigs_without_sites.clear();
            break;
        }
        contigs_without_sites.push_back(names_of_kept_contigs_[i]);
    }
    if (!contigs_without_sites.empty()) {
        const std::string names =
            first_names_and_more(std::ssize(contigs_without_sites), kContigsShown,
                                 [&](int64_t i) { return std::string(contigs_without_sites[i]); });
        return text + strprintf(
                          "%s has no site on %s, the %s that they lie on. Give the sites of "
                          "the contigs that the reads lie on",
                          vcf, names.c_str(),
                          contigs_without_sites.size() == 1 ? "contig" : "contigs");
    }
    // A site within a read's span but without a base lies in a gap of the alignment, such as an
    // intron or deletion, or under an N.
    if (counts.sites_within_reads == 0)
        catprintf(text, "no site lies within a read");
    else
        catprintf(text, "none has a base at a site, not even at the %s within their spans",
                  counted(counts.sites_within_reads, "site").c_str());
    return text + ". The VCF and the reads may be on different builds of the genome";
}

}  // namespace tessary
