#include "hts/bcf_chunked_reader.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string_view>

#include "framework/Error.h"
#include "framework/utils.h"
#include "hts/hts_utils.h"
#include "hts/index_check.h"

namespace tessary {
namespace {

constexpr const char* kOpenCurrentFile = "bool BCFChunkedReader::open_current_file()";

unsigned address_of(const HtsIterator& iterator) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(iterator.get()));
}

bool is_position(std::string_view text) {
    return parse_number<uint64_t>(text.substr(text.starts_with('+') ? 1 : 0)).has_value();
}

/// Whether a line has the eight fixed columns and a number for POS. htslib makes a record out of
/// nearly anything, a line that was cut off included.
bool has_fixed_columns(std::string_view line) {
    constexpr int kPosColumn = 1, kInfoColumn = 7;
    for (int column = 0; column < kInfoColumn; ++column) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        if (column == kPosColumn && !is_position(line.substr(0, tab))) return false;
        line.remove_prefix(tab + 1);
    }
    return true;
}

}  // namespace

void BCFChunkedReader::init(const char* file, const char* ref, const char* interval, int32_t unit,
                            const genomeLoci* loci) {
    chunk.init(file, ref, interval, unit, loci);
    init(loci);
}

void BCFChunkedReader::init(const genomeLoci* loci) {
    close(true);
    target_loci = loci ? *loci : genomeLoci();
    target_loci.resolveOverlaps();
    any_target_queried_ = false;
    if (!open_current_file())
        error("[%s:%d %s] Cannot open any of the input file. Last file name is %s\n", TESSARY_HERE,
              "void BCFChunkedReader::init(genomeLoci*)", chunk.file_name.c_str());
}

void BCFChunkedReader::stop_reading() {
    if (cf && cf->is_bgzf && gzip_checksum_fails(cf->fp.bgzf))
        fail_reading("it is truncated or damaged");
    close(false);
}

void BCFChunkedReader::close(bool free_hdr) {
    finished_ = true;
    itr.reset();
    idx.reset();
    tbx.reset();
    cf.reset();
    if (!free_hdr) return;
    hdr = nullptr;
    headers_.clear();
}

const char* BCFChunkedReader::get_seqname(const bcf1_t* rec) const {
    return bcf_get_chrom(hdr, rec);
}

bool BCFChunkedReader::open_current_file() {
    while (open_existing_file()) {
        read_header();
        finished_ = false;
        if (target_loci.empty()) return true;

        // A chunk may lack the targets' contig, but passing over one for want of an index would
        // lose its records.
        const bool indexed = load_index();
        target_loci.rewind();
        if (indexed && query_first_usable_target()) return true;
        if (indexed && chunk.setNextFileName()) continue;
        if (indexed && any_target_queried_) break;
        fail_unreadable_targets(indexed);
    }
    close(false);
    return false;
}

bool BCFChunkedReader::open_existing_file() {
    close(false);
    do {
        const char* name = chunk.file_name.c_str();
        cf.reset(hts_open(name, "r"));
        if (cf) return true;
        if (errno != ENOENT && chunk.current())
            error("Cannot open %s: %s", name, std::strerror(errno));
        notice("Skipping to read non-existent file %s", name);
    } while (chunk.setNextFileName());
    return false;
}

void BCFChunkedReader::read_header() {
    const char* name = chunk.file_name.c_str();
    format = cf->format;
    if (!holds_variants(*cf))
        error("[%s:%d %s] Not a VCF/BCF file: %s\n", TESSARY_HERE, kOpenCurrentFile, name);

    // The index is loaded along with a text header, for the contigs that it lists.
    if (format.format == vcf) check_binning_index(name, ".tbi");
    int32_t declared = 0;
    BcfHeader header = bcf_alt_hdr_read(cf.get(), &declared);
    if (!header)
        error("[%s:%d %s]. Failed reading the BCF/VCF header from %s", TESSARY_HERE,
              kOpenCurrentFile, name);
    // A file that a jump opens again keeps its first header, with what its records added to it.
    const KnownHeader& known =
        headers_.try_emplace(name, KnownHeader{std::move(header), declared}).first->second;
    hdr = known.header.get();
    declared_contigs = known.declared_contigs;
    ++header_changes;
    records_in_file_ = 0;
    line_rid_ = -1;

    // Found now rather than after hours of work. A pipe shows it only at its end.
    if (lacks_end_marker(cf.get())) fail_reading("it is truncated (no end-of-file marker)");
}

/// No target can be read from the current file: it has no index, or its index knows none of the
/// targets' contigs.
void BCFChunkedReader::fail_unreadable_targets(bool indexed) const {
    const char* name = chunk.file_name.c_str();
    const std::string targets = targets_text(target_loci);
    const std::string& contig = target_loci.loci.begin()->chrom;
    // A BCF's index knows the contigs of its header.
    std::vector<const char*> indexed_contigs;
    if (tbx) indexed_contigs = tabix_contigs(tbx.get());
    for (int32_t rid = 0; !tbx && rid < hdr->n[BCF_DT_CTG]; ++rid)
        indexed_contigs.push_back(contig_name(hdr, rid));
    const bool knows_contig =
        std::ranges::any_of(indexed_contigs, [&](const char* listed) { return contig == listed; });
    std::string cause;
    if (!indexed)
        cause = strprintf(
            "%s can be read only through an index, and %s has none. Index it, and keep the index "
            "beside it as %s.%s",
            targets.c_str(), name, name, format.format == bcf ? "csi" : "tbi");
    else if (!knows_contig)
        cause = strprintf(
            "%s lies on %s, and %s has no record there; its index lists %s", targets.c_str(),
            contig.c_str(), name,
            first_names_and_more(std::ssize(indexed_contigs), kContigsShown, [&](int64_t i) {
                return indexed_contigs[i];
            }).c_str());
    else
        cause = unqueried_targets_text(target_loci, chunk.file_name);
    error("[E:%s] no overlapping interval found in : %s (%s)", kOpenCurrentFile, name,
          cause.c_str());
}

bool BCFChunkedReader::load_index() {
    constexpr const char* kSignature = "bool BCFChunkedReader::load_index()";
    const char* name = chunk.file_name.c_str();
    if (idx || tbx) return true;
    if (format.format == bcf) {
        check_binning_index(name, ".csi");
        idx.reset(bcf_index_load(name));
    } else if (format.compression == bgzf) {
        tbx.reset(tbx_index_load(name));
    } else {
        fail_without_random_access();
    }
    if (idx || tbx) return true;
    warning("[E:%s] index cannot be loaded for %s for random access\n", kSignature, name);
    return false;
}

/// A VCF that is not BGZF-compressed can have no index, so it cannot be read by position.
void BCFChunkedReader::fail_without_random_access() const {
    const char* name = chunk.file_name.c_str();
    const std::string wanted =
        target_loci.empty() ? "reading it by position" : targets_text(target_loci);
    const std::string cure =
        format.compression == no_compression
            ? strprintf("run bgzip %s, then tabix -p vcf %s.gz, and give %s.gz", name, name, name)
            : "it is compressed otherwise, so decompress it, compress it with bgzip, and index "
              "that with tabix -p vcf";
    error(
        "[E:%s] no random access support for non-BGZF VCF file: %s (%s needs an index, and a VCF "
        "can have one only when bgzip compressed it: %s)",
        "bool BCFChunkedReader::load_index()", name, wanted.c_str(), cure.c_str());
}

/// Tries the current target and then the later ones.
bool BCFChunkedReader::query_first_usable_target() {
    while (!initialize_current_interval())
        if (!target_loci.advance()) return false;
    any_target_queried_ = true;
    return true;
}

bool BCFChunkedReader::initialize_current_interval() {
    if (!target_loci.has_current()) return false;
    const genomeLocus& target = *target_loci.it;
    const genomeLocus* limit = chunk.current();
    if (!limit) return query(region_text(target.chrom, target.beg1, target.end0));
    return target.overlaps(*limit) && query(target.intersection(*limit).region);
}

/// Reading goes on with the records of a region; after a failure it goes on where it was.
bool BCFChunkedReader::query(const std::string& region) {
    if (!cf || !load_index()) return false;
    HtsIterator found(idx ? bcf_itr_querys(idx.get(), hdr, region.c_str())
                          : tbx_itr_querys(tbx.get(), region.c_str()));
    if (!found) return false;
    itr = std::move(found);
    finished_ = false;
    return true;
}

bool BCFChunkedReader::jump_to(const char* chrom, int32_t pos1) {
    const genomeChunk::Jump jump = chunk.jumpTo(chrom, pos1);
    if (!jump.found || (jump.changed && !open_current_file())) return false;

    const genomeLocus* limit = chunk.current();
    int32_t end0 = limit && chunk.position_bounded ? limit->end0 : kMaxPosition;
    if (limit && target_loci.has_current()) {
        const genomeLocus& target = *target_loci.it;
        if (target.overlaps(*limit) && target.end0 < limit->end0) end0 = target.end0;
    }
    return pos1 <= end0 && query(region_text(chrom, pos1, end0));
}

/// Takes records until one lies in the current chunk; false at the end. `decode` gives the outcome
/// of one read and, for a record, its 0-based position.
template <class Decode>
bool BCFChunkedReader::next_in_chunk(Decode decode) {
    while (!finished_) {
        int64_t pos0 = 0;
        const ReadOutcome outcome = decode(pos0);
        if (outcome == ReadOutcome::kFailure) fail_reading("it is truncated or damaged");
        if (outcome == ReadOutcome::kEnd) {
            finished_ = !go_to_next_stretch();
            continue;
        }
        ++records_in_file_;
        if (!itr || belongs_to_chunk(pos0)) return true;
    }
    return false;
}

bool BCFChunkedReader::read(bcf1_t* rec) {
    return next_in_chunk([&](int64_t& pos0) {
        const ReadOutcome outcome = decode(rec);
        if (outcome != ReadOutcome::kRecord) return outcome;
        if (!is_sound(rec)) fail_reading("the next record does not agree with the header");
        if (itr) report_iterated(rec);
        pos0 = rec->pos;
        return outcome;
    });
}

std::optional<RecordPlace> BCFChunkedReader::read_place(bcf1_t* scratch) {
    RecordPlace place{};
    const bool found = next_in_chunk([&](int64_t& pos0) {
        const ReadOutcome outcome = decode_place(scratch, place);
        pos0 = place.pos1 - 1;
        return outcome;
    });
    return found ? std::optional(place) : std::nullopt;
}

/// Moves on when a file or a query is exhausted: to the next target, or else to the next file.
bool BCFChunkedReader::go_to_next_stretch() {
    if (!itr) return next_file() && open_current_file();

    notice("looking at next target intervals. itr = %x", address_of(itr));
    if (target_loci.empty()) return false;
    while (target_loci.advance()) {
        notice("Initializing current interval");
        if (initialize_current_interval()) return true;
    }
    notice("checking next file");
    if (!chunk.setNextFileName()) return false;
    notice("setNextFileName returned true");
    return open_current_file();
}

/// In file order a file is read whole, so the later chunks that it holds are passed over.
bool BCFChunkedReader::next_file() {
    const std::string finished = chunk.file_name;
    while (chunk.setNextFileName())
        if (chunk.file_name != finished) return true;
    return false;
}

ReadOutcome BCFChunkedReader::decode(bcf1_t* rec) {
    if (format.format == bcf) {
        htsFile* file = cf.get();
        const int result = itr ? bcf_itr_next(file, itr.get(), rec) : bcf_read(file, hdr, rec);
        return outcome_of(result, file, itr.get());
    }
    const ReadOutcome outcome = next_line();
    if (outcome == ReadOutcome::kRecord && !parse_line(rec))
        fail_reading("the next line is no VCF record");
    return outcome;
}

/// The next line of a VCF that is not empty, in `line`.
ReadOutcome BCFChunkedReader::next_line() {
    htsFile* file = cf.get();
    ReadOutcome outcome{};
    do {
        const int result =
            itr ? tbx_itr_next(file, tbx.get(), itr.get(), &line) : hts_getline(file, '\n', &line);
        outcome = outcome_of(result, file, itr.get());
    } while (outcome == ReadOutcome::kRecord && line.l == 0);
    return outcome;
}

/// A BCF record is read without being unpacked, and of a VCF line only CHROM and POS are parsed.
ReadOutcome BCFChunkedReader::decode_place(bcf1_t* scratch, RecordPlace& place) {
    if (format.format == bcf) {
        const ReadOutcome outcome = decode(scratch);
        if (outcome == ReadOutcome::kRecord && !contig_name(hdr, scratch->rid))
            fail_reading("the next record does not agree with the header");
        place = {scratch->rid, scratch->pos + 1};
        return outcome;
    }

    const ReadOutcome outcome = next_line();
    if (outcome != ReadOutcome::kRecord) return outcome;
    const std::string_view text = line.view();
    if (!has_fixed_columns(text)) fail_reading("the next line is no VCF record");
    const size_t chrom_end = text.find('\t');
    const size_t pos_end = text.find('\t', chrom_end + 1);
    std::string_view pos_text = text.substr(chrom_end + 1, pos_end - chrom_end - 1);
    if (pos_text.starts_with('+')) pos_text.remove_prefix(1);
    const auto pos1 = parse_number<int64_t>(pos_text);
    if (!pos1) fail_reading("the next line is no VCF record");
    place = {contig_of_line(text.substr(0, chrom_end), scratch), *pos1};
    return outcome;
}

/// The contig's id in the header. The line is parsed whole when the header lacks its contig, so
/// that htslib adds the contig as it does for any record.
int32_t BCFChunkedReader::contig_of_line(std::string_view chrom, bcf1_t* scratch) {
    if (line_rid_ >= 0 && chrom == line_contig_) return line_rid_;
    line_contig_.assign(chrom);
    line_rid_ = bcf_hdr_name2id(hdr, line_contig_.c_str());
    if (line_rid_ >= 0) return line_rid_;
    if (!parse_line(scratch)) fail_reading("the next line is no VCF record");
    line_rid_ = scratch->rid;
    return line_rid_;
}

bool BCFChunkedReader::parse_line(bcf1_t* rec) {
    constexpr int kUndeclared = BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF;
    const std::string_view text = line.view();
    if (!has_fixed_columns(text)) return false;
    // The parse ends each field where its tab was, and leaves the fields' own bytes.
    const std::string_view chrom = text.substr(0, text.find('\t'));
    const std::string_view pos =
        text.substr(chrom.size() + 1, text.find('\t', chrom.size() + 1) - chrom.size() - 1);
    const bool parsed = vcf_parse(&line, hdr, rec) == 0;
    // htslib declares a record's undeclared contig itself, or fails, with a line of its own.
    if ((!parsed || rec->errcode & BCF_ERR_CTG_UNDEF) && !can_declare_contig(chrom))
        fail_undeclarable_contig(chunk.file_name.c_str(), records_in_file_ + 1, chrom, pos);
    if (!parsed) return false;
    if (rec->errcode & kUndeclared) ++header_changes;
    rec->errcode &= ~kUndeclared;
    return true;
}

/// htslib sizes the FORMAT values by the header, and checks no ids when it reads by index.
bool BCFChunkedReader::is_sound(bcf1_t* rec) const {
    return rec->errcode == 0 && contig_name(hdr, rec->rid) && rec->n_allele > 0 &&
           (rec->n_fmt == 0 || static_cast<int32_t>(rec->n_sample) == bcf_hdr_nsamples(hdr)) &&
           bcf_unpack(rec, BCF_UN_STR) == 0;
}

void BCFChunkedReader::report_iterated(const bcf1_t* rec) const {
    const genomeLocus* shown = chunk.current();
    if (!shown && target_loci.has_current()) shown = &*target_loci.it;
    notice("Iterated a variant itr = %x, v->pos = %" PRId64 ", chr = %s, beg1 = %d, end0 = %d",
           address_of(itr), rec->pos, shown ? shown->chrom.c_str() : get_seqname(rec),
           shown ? shown->beg1 : 1, shown ? shown->end0 : kMaxPosition);
}

/// A record that reaches into the chunk from the one before it was returned there.
bool BCFChunkedReader::belongs_to_chunk(int64_t pos0) const {
    const genomeLocus* limit = chunk.current();
    return !limit || (limit->beg1 <= pos0 + 1 && pos0 < limit->end0);
}

void BCFChunkedReader::fail_reading(const char* reason) const {
    error("Cannot read %s after %" PRId64 " records: %s", chunk.file_name.c_str(), records_in_file_,
          reason);
}

}  // namespace tessary
