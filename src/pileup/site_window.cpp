#include "pileup/site_window.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/hts_utils.h"
#include "hts/reader_support.h"

namespace tessary {
namespace {

using FirstVariant = WalkRules::FirstVariant;
using AbsentContigCheck = WalkRules::AbsentContigCheck;

int32_t contig_count(const bcf_hdr_t* header) { return header->n[BCF_DT_CTG]; }

bool is_before(const SiteWindow::Site& site, int32_t rid, int32_t pos1) {
    return site.rid != rid ? site.rid < rid : site.pos1 < pos1;
}

/// Enough of a header's contigs to show how it names them: "1, 2, 3 and 22 more", or "none".
template <class Header>
std::string first_contigs(const Header* header, int32_t n_contigs) {
    return first_names_and_more(n_contigs, kContigsShown, [&](int64_t id) {
        return contig_label(header, static_cast<int32_t>(id));
    });
}

/// The reads' id of a contig of that very name, or `kNoContig`: htslib also answers to a contig's
/// alternative names, which do not count as a match.
int32_t read_contig_id(sam_hdr_t* read_header, const char* name) {
    const int32_t tid = sam_hdr_name2tid(read_header, name);
    return tid >= 0 && std::strcmp(sam_hdr_tid2name(read_header, tid), name) == 0
               ? tid
               : SiteWindow::kNoContig;
}

/// Why the contigs of a VCF read as a stream were not known when they were needed, and the cure.
std::string unread_contigs_of_pipe(const char* vcf, const char* consequence) {
    // Standard input is read once, whether it comes from a pipe or from a file.
    std::error_code failure;
    const char* stream = std::strcmp(vcf, "-") == 0               ? "standard input"
                         : std::filesystem::is_fifo(vcf, failure) ? "a pipe"
                                                                  : "a stream";
    return strprintf(
        ". %s is %s, which cannot be read ahead for the contigs that its header lacks, %s: give "
        "the VCF by its file name, or declare the contigs of its records in contig lines",
        vcf, stream, consequence);
}

}  // namespace

SiteWindow::SiteWindow(BCFFilteredReader& variants, const std::string& reads_name,
                       sam_hdr_t* read_header, const WalkRules& rules, WalkSink& sink)
    : variants_(variants),
      reads_name_(reads_name),
      read_header_(read_header),
      rules_(rules),
      sink_(sink) {
    // A record out of order means that the walk has passed over sites, and one that the site
    // filter drops shows it as well as any other.
    variants.required_order = BCFFilteredReader::RecordOrder::kByHeader;
    passed_over_.assign(sam_hdr_nref(read_header), false);
    looked_into_.assign(sam_hdr_nref(read_header), false);
    variants.paired_reads = {reads_name, [read_header](const char* contig) {
                                 return read_contig_id(read_header, contig) != kNoContig;
                             }};
    if (rules.first_variant == FirstVariant::kBeforeContigs) read_first_variant();
    match_declared_contigs();
    if (rules.first_variant == FirstVariant::kBeforeNoMatchTest) read_first_variant();
    require_matched_contig();
    if (rules.first_variant == FirstVariant::kAfterContigs) {
        notice("Identified %d overlapping chromosomes between VCF and BAM", matched_contigs_);
        read_first_variant();
    }
    take_variant();
}

void SiteWindow::read_first_variant() {
    if (std::exchange(first_variant_read_, true)) return;
    if (variants_.read()) {
        sink_.inspect_first_variant();
        return;
    }
    const char* name = variants_.bcf_file_name.c_str();
    const std::string in_region = variants_.target_loci.empty()
                                      ? ""
                                      : strprintf(" (%s has no record in %s)", name,
                                                  targets_text(variants_.target_loci).c_str());
    error("[E:%s Cannot read any single variant from %s]%s%s", rules_.command.signature().c_str(),
          name, in_region.c_str(), variants_.why_no_record_passed().c_str());
}

/// Also matches anew once the header has all of the VCF's contigs, as its index would give them.
void SiteWindow::match_declared_contigs() {
    matched_contigs_ = 0;
    last_matched_rid_ = last_matched_tid_ = kNoContig;
    tid_to_vcf_rid_.assign(sam_hdr_nref(read_header_), kNoContig);
    vcf_rid_to_tid_.assign(contig_count(variants_.header()), kNoContig);
    for (int32_t tid = 0; tid < sam_hdr_nref(read_header_); ++tid) {
        const int32_t rid =
            bcf_hdr_name2id(variants_.header(), sam_hdr_tid2name(read_header_, tid));
        if (rid < 0) continue;
        if (rules_.check_contig_order && rid <= last_matched_rid_) {
            // A contig that the header lacks is numbered after those it declares, wherever its
            // records lie: the records, rather than the ids, show whether their order differs.
            if (rules_.absent_contig_check != AbsentContigCheck::kNone &&
                (rid < variants_.cdr.declared_contigs) !=
                    (last_matched_rid_ < variants_.cdr.declared_contigs))
                check_rest_of_vcf();
            fail_contig_order(last_matched_tid_, tid);
        }
        tid_to_vcf_rid_[tid] = rid;
        vcf_rid_to_tid_[rid] = tid;
        last_matched_rid_ = std::max(last_matched_rid_, rid);
        last_matched_tid_ = tid;
        ++matched_contigs_;
    }
}

void SiteWindow::match_discovered_contigs() {
    const bcf_hdr_t* header = variants_.header();
    for (auto rid = static_cast<int32_t>(vcf_rid_to_tid_.size()); rid < contig_count(header);
         ++rid) {
        const int32_t tid = read_contig_id(read_header_, bcf_hdr_id2name(header, rid));
        vcf_rid_to_tid_.push_back(tid);
        if (tid == kNoContig) continue;
        // A contig that the records name and the header lacks is numbered after those known
        // before it, as an index would number it, and is matched as with an index: where it comes
        // after a declared contig that the reads have later, the records show first whether
        // their own order differs.
        if (tid < last_matched_tid_ && rules_.check_contig_order) {
            if (rules_.absent_contig_check != AbsentContigCheck::kNone &&
                last_matched_rid_ < variants_.cdr.declared_contigs)
                check_rest_of_vcf();
            fail_contig_order(tid, last_matched_tid_);
        }
        tid_to_vcf_rid_[tid] = rid;
        last_matched_rid_ = rid;
        last_matched_tid_ = std::max(last_matched_tid_, tid);
    }
}

void SiteWindow::fail_contig_order(int32_t earlier_tid, int32_t later_tid) const {
    const char* earlier = sam_hdr_tid2name(read_header_, earlier_tid);
    const char* later = sam_hdr_tid2name(read_header_, later_tid);
    // A contig that the lines lack, but the index or a record added, comes after all others.
    std::string undeclared;
    for (const char* name : {earlier, later})
        if (bcf_hdr_name2id(variants_.header(), name) >= variants_.cdr.declared_contigs)
            undeclared = strprintf(
                " (the header of %s declares no contig %s, which comes after the declared ones)",
                variants_.bcf_file_name.c_str(), name);
    if (variants_.cdr.declared_contigs == 0)
        undeclared = strprintf(
            " (the header of %s declares no contig, so its contigs come in the order of its "
            "records)",
            variants_.bcf_file_name.c_str());
    error(
        "[E:%s] Your VCF/BCF files and SAM/BAM/CRAM files have different ordering of chromosomes. "
        "SAM/BAM/CRAM file has %s before %s, but VCF/BCF file has %s after %s%s",
        rules_.command.signature().c_str(), earlier, later, earlier, later, undeclared.c_str());
}

void SiteWindow::require_matched_contig() {
    if (matched_contigs_ == 0) match_contigs_of_records();
    if (matched_contigs_ > 0) return;
    const char* problem =
        "Your VCF/BCF files and SAM/BAM/CRAM files does not have any matching chromosomes, or some "
        "chromosome names are duplicated";
    const std::string names =
        strprintf("(%s names the contigs %s; %s names %s)", reads_name_.c_str(),
                  first_contigs(read_header_, sam_hdr_nref(read_header_)).c_str(),
                  variants_.bcf_file_name.c_str(),
                  first_contigs(variants_.header(), contig_count(variants_.header())).c_str());
    // A pipe has shown no more than the contig of its first record.
    const char* vcf = variants_.bcf_file_name.c_str();
    const std::string stream =
        variants_.reads_a_stream() &&
                contig_count(variants_.header()) > variants_.cdr.declared_contigs
            ? unread_contigs_of_pipe(vcf, "so only that of its first record was known")
            : "";
    if (rules_.absent_contig_check == AbsentContigCheck::kNone)
        error("[E:%s] %s %s%s", rules_.command.signature().c_str(), problem, names.c_str(),
              stream.c_str());
    error(
        "%s. This usually can be resolved by rewriting the contig lines of the VCF header from the "
        "reference's FASTA index (.fai) %s%s",
        problem, names.c_str(), stream.c_str());
}

/// A VCF without the reads' contig lines names its contigs in its records alone: a file is read
/// ahead for them, and a pipe shows that of its first record.
void SiteWindow::match_contigs_of_records() {
    variants_.add_undeclared_contigs();
    if (variants_.reads_a_stream()) read_first_variant();
    if (contig_count(variants_.header()) > std::ssize(vcf_rid_to_tid_)) match_declared_contigs();
}

void SiteWindow::check_absent_contig(int32_t tid) {
    if (newest_.rid <= last_matched_rid_) return;
    if (rules_.absent_contig_check == AbsentContigCheck::kNone) return;
    if (rules_.absent_contig_check == AbsentContigCheck::kReadsOnVcfContigs &&
        (tid == kNoContig || tid_to_vcf_rid_[tid] == kNoContig))
        return;
    if (comes_to_matched_contig()) return;
    // Records further on may show that the VCF is out of order, which explains this one.
    check_rest_of_vcf();
    // The contig that the header lacks: the read's, or else the record's.
    const char* absent = tid != kNoContig && tid_to_vcf_rid_[tid] == kNoContig
                             ? contig_label(read_header_, tid)
                             : contig_label(variants_.header(), newest_.rid);
    variants_.fail_absent_contig(absent, {newest_.rid, newest_.pos1});
}

/// A VCF whose header lacks contigs may yet come to one that the reads share: a file is read ahead
/// for its contigs, as its index would give them, and a pipe as far as that takes.
bool SiteWindow::comes_to_matched_contig() {
    if (variants_.add_undeclared_contigs()) match_declared_contigs();
    if (variants_.reads_a_stream())
        while (newest_.rid > last_matched_rid_ && !variants_.eof) read_variant();
    return newest_.rid <= last_matched_rid_;
}

/// A stream cannot be read ahead for its contigs, but it can be looked into: as far as the first
/// record on the reads' contig `tid` or a later one of theirs, past those that the reads have left
/// behind or lack, and the contigs found so are matched. The records stay for the walk to take as
/// it would from a file read ahead.
void SiteWindow::look_into_stream(int32_t tid) {
    // Once for each contig: what the look found stays in the reader.
    if (looked_into_[tid]) return;
    looked_into_[tid] = true;
    if (vcf_rid_to_tid_[newest_.rid] > tid) return;
    for (size_t i = 0; const bcf1_t* ahead = variants_.look_ahead(i); ++i)
        if (read_contig_id(read_header_, contig_label(variants_.header(), ahead->rid)) >= tid)
            break;
    match_discovered_contigs();
}

void SiteWindow::read_variant() {
    if (variants_.read()) take_variant();
}

void SiteWindow::take_variant() {
    match_discovered_contigs();
    const sc_snp_t site = site_of(variants_.cursor());
    const std::optional<int32_t> id = sink_.add_site(site);
    newest_ = {site.rid, site.pos, id.value_or(0), site.ref, site.alt};
    if (site.rid >= std::ssize(contigs_with_sites_)) contigs_with_sites_.resize(site.rid + 1);
    contigs_with_sites_[site.rid] = true;
    if (!id) return;
    sites_.push_back(newest_);
    next_id_ = *id + 1;
}

void SiteWindow::check_rest_of_vcf() {
    // The reader checks the order of each.
    while (const std::optional<RecordPlace> place = variants_.read_place()) {
        // The reads of a contig that the header lacked and the VCF had yet to reach, as a pipe
        // that cannot be read ahead for its contigs, were passed over while the VCF lay on a
        // contig that the reads have later. Its records come after those, so the two orders
        // differ, as reading the file ahead would have shown at the start.
        if (place->rid < std::ssize(vcf_rid_to_tid_)) continue;
        const char* name = contig_label(variants_.header(), place->rid);
        const int32_t tid = read_contig_id(read_header_, name);
        if (tid == kNoContig || !passed_over_[tid]) continue;
        if (rules_.check_contig_order && tid < last_matched_tid_)
            fail_contig_order(tid, last_matched_tid_);
        // A file is read ahead for the contigs that its header lacks, so only a stream is to
        // blame.
        const std::string cure =
            variants_.reads_a_stream()
                ? unread_contigs_of_pipe(
                      variants_.bcf_file_name.c_str(),
                      strprintf("and the reads of %s came before it got there", name).c_str())
                : "";
        variants_.fail_absent_contig(name, *place, cure);
    }
}

void SiteWindow::drop_before(int32_t rid, int32_t pos1) {
    while (first_ < sites_.size() && is_before(sites_[first_], rid, pos1)) ++first_;
    if (2 * first_ > sites_.size())
        sites_.erase(sites_.begin(), sites_.begin() + std::exchange(first_, 0));
}

/// A header that has turned out incomplete cannot tell whether the VCF lacks a contig. That shows
/// only once the VCF has been read past the contigs that the reads have left behind.
bool SiteWindow::may_hold_undeclared(int32_t tid) const {
    return tid_to_vcf_rid_[tid] == kNoContig &&
           std::ssize(vcf_rid_to_tid_) > variants_.cdr.declared_contigs && !variants_.eof &&
           vcf_rid_to_tid_[newest_.rid] < tid;
}

bool SiteWindow::advance(int32_t tid, AlignedBlock span) {
    check_absent_contig(tid);
    if (tid == kNoContig) return false;
    // Without its contig lines, a VCF may still hold the read's contig in records to come.
    if (tid_to_vcf_rid_[tid] == kNoContig && !variants_.eof) {
        if (variants_.add_undeclared_contigs())
            match_declared_contigs();
        else if (variants_.reads_a_stream())
            look_into_stream(tid);
    }
    while (may_hold_undeclared(tid)) read_variant();
    read_rid_ = tid_to_vcf_rid_[tid];
    if (read_rid_ == kNoContig) {
        if (!variants_.eof) passed_over_[tid] = true;
        return false;
    }

    // Reads arrive sorted, so a site before this read is never needed again.
    drop_before(read_rid_, span.beg1);
    while (!variants_.eof && is_before(newest_, read_rid_, span.end1 + 1)) {
        read_variant();
        drop_before(read_rid_, span.beg1);
    }
    return true;
}

std::span<const SiteWindow::Site> SiteWindow::sites_in(AlignedBlock block) const {
    const auto first = std::partition_point(
        sites_.begin() + first_, sites_.end(),
        [&](const Site& site) { return is_before(site, read_rid_, block.beg1); });
    return {first, std::find_if_not(first, sites_.end(), [&](const Site& site) {
                return is_before(site, read_rid_, block.end1 + 1);
            })};
}

}  // namespace tessary
