/*
 * Reads VCF/BCF records one at a time, filters them, and hands them on through a ring whose newest
 * record is `cursor()`. Set-up opens the input, binds the filter to its header and maps the sample
 * names to header indices. After that, records flow from `fetch`, which decodes, checks order and
 * counts, through `fetch_accepted` or, in extract mode, `fetch_listed`, into `read` or the queue
 * of `look_ahead`, which `read` empties first. The chunked reader may change its header while
 * reading, so `fetch` and `read_place` compare its change counter and look the ids up again. The
 * order check keeps its state from record to record and tells unsorted records from an undeclared
 * contig.
 */
#include "hts/bcf_filtered_reader.h"

#include <algorithm>
#include <cinttypes>
#include <filesystem>
#include <utility>

#include "framework/Error.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"
#include "hts/bcf_utils.h"
#include "hts/hts_utils.h"
#include "hts/reader_support.h"

namespace tessary {
namespace {

// The helpers called during set-up put this name in their messages too, so an error points to the
// public call that led to it.
constexpr const char* kInitParams = "void BCFFilteredReader::init_params()";

/// The last reference position of a record, 1-based.
int64_t last_pos1(const bcf1_t& record) { return record.pos + record.rlen; }

/// The samples that a message shows of a header, where a name may have been misspelt.
constexpr int kSamplesShown = 5;

/// "file has N samples: A, B, ..." with the first few names.
std::string samples_of(const std::string& file_name, const bcf_hdr_t* header) {
    const int n_samples = bcf_hdr_nsamples(header);
    if (n_samples == 0) return file_name + " has no samples";
    std::string text =
        strprintf("%s has %d sample%s: ", file_name.c_str(), n_samples, n_samples == 1 ? "" : "s");
    text += first_names(n_samples, kSamplesShown, [&](int64_t i) { return header->samples[i]; });
    if (n_samples > kSamplesShown) text += ", ...";
    return text;
}

/// The cure for a record without GT: the filter read off, and a --field that the record has.
std::string cure_without_gt(const bcf_hdr_t* header, bcf1_t* record) {
    // The FORMAT entries in `d.fmt` are filled only by this unpacking; without it the ids read
    // below would not be there.
    bcf_unpack(record, BCF_UN_FMT);
    const auto n_fields = static_cast<int64_t>(record->n_fmt);
    if (n_fields == 0)
        return "This record has no FORMAT field at all, so it holds no genotype: give the VCF "
               "of the individuals' genotypes";
    // The count is passed as the limit as well, so the message lists all fields of the record,
    // unlike the shortened sample list.
    const std::string fields = first_names(n_fields, n_fields, [&](int64_t i) {
        return bcf_hdr_int2id(header, BCF_DT_ID, record->d.fmt[i].id);
    });
    return strprintf(
        "Give --min-mac 0 --min-callrate 0 to read a VCF without GT, and a --field that it has "
        "(this record has %s)",
        fields.c_str());
}

}  // namespace

// The order of the steps matters: the targets must be loaded before the input opens, because
// `open_input` hands them to the chunked reader, and both the filter and the sample selection need
// the header that opening provides.
void BCFFilteredReader::init_params() {
    if (bcf_file_name.empty())
        error("[%s:%d %s] bcf_file_name is empty (give the variant sites with --vcf)", TESSARY_HERE,
              kInitParams);
    add_targets(target_loci, target_region, target_file_name, kInitParams);
    if (!sex_map_file_name.empty()) load_sex_map(sex_map, sex_map_file_name, kInitParams);
    open_input();
    // This resets the ring to a single record, so a caller that wants a larger one must set its
    // size after `init_params`.
    set_buffer_size(1);
    // The filter must be complete before `select_samples`, whose id look-up already calls
    // `bind_to_header` on it.
    vfilter.init(header());
    select_samples();
}

void BCFFilteredReader::open_input() {
    const char* ref = ref_file_name.empty() ? nullptr : ref_file_name.c_str();
    const char* interval = interval_file_name.empty() ? nullptr : interval_file_name.c_str();
    // Only a name with the chromosome placeholder stands for several files; for a single file the
    // chunk sources are dropped with a warning, not an error.
    const bool is_chunked = bcf_file_name.find(genomeChunk::kChromPlaceholder) != std::string::npos;
    if (!is_chunked && (ref || interval)) {
        warning(
            "[W:%s:%d %s] ref_file_name or interval_file_name is used but will be ignored because "
            "chunking is not necessary. Use %s in the filename if you intended chunking the file",
            TESSARY_HERE, kInitParams, genomeChunk::kChromPlaceholder);
        ref = interval = nullptr;
    }
    if (ref && interval) {
        warning(
            "[W:%s:%d %s] interval_file_name is used but will be ignored because ref_file_name is "
            "provided. Do not use ref_file_name if you intended chunking by the interval",
            TESSARY_HERE, kInitParams);
        interval = nullptr;
    }
    // Null rather than an empty set tells the reader that there are no targets.
    cdr.init(bcf_file_name.c_str(), ref, interval, chunk_unit,
             target_loci.empty() ? nullptr : &target_loci);
}

void BCFFilteredReader::select_samples() {
    if (!sample_list_file_name.empty()) {
        // IDs from the list join those already in the set, so a name given twice is selected once.
        tsv_reader list(sample_list_file_name);
        while (list.read_line() > 0) sample_id_set.emplace(list.field_at(0));
        notice("Finished loading %zu IDs from %s", sample_id_set.size(),
               sample_list_file_name.c_str());
    }
    // An empty set stands for all samples, also when a list file was given but yielded no ID.
    // Names taken from the set come out sorted, so `sample_indices` need not ascend.
    if (sample_id_set.empty())
        sample_names.assign(header()->samples, header()->samples + bcf_hdr_nsamples(header()));
    else
        sample_names.assign(sample_id_set.begin(), sample_id_set.end());
    // Looking the names up before the sexes lets a misspelt sample fail with the list of the
    // file's samples, not with a complaint about its missing sex.
    look_up_header_ids();

    for (const std::string& name : sample_names) {
        // With a sex map, each selected sample must be in it; without one, all count as female.
        // The sexes are appended in the order of `sample_names`, so one index serves both vectors.
        if (!sex_map.empty() && !sex_map.contains(name))
            error("[E:%s:%d %s] Cannot find sex information of %s", TESSARY_HERE, kInitParams,
                  name.c_str());
        sample_sexes.push_back(sex_map.empty() ? kFemale : sex_map.at(name));
    }
    ploidies.assign(sample_names.size(), 2);
    notice("Finished identifying %zu samples to load from VCF/BCF", sample_names.size());
}

/// Each chunk file numbers its samples, contigs and filters in its own way.
void BCFFilteredReader::look_up_header_ids() {
    // Recording the counter here is what stops `fetch` and `read_place` from repeating the look-up
    // until the header changes again.
    header_changes_seen_ = cdr.header_changes;
    vfilter.bind_to_header(header());
    // A label that the header lacks gives -1, which equals no contig id of a record; this is no
    // error, since a chunk file may hold other contigs.
    x_rid = bcf_hdr_name2id(header(), x_label.c_str());
    y_rid = bcf_hdr_name2id(header(), y_label.c_str());
    mt_rid = bcf_hdr_name2id(header(), mt_label.c_str());

    // Only the indices are rebuilt. The order of `sample_names` stays, so the sexes and ploidies
    // still match them in a new chunk file, which must hold all the selected samples.
    sample_indices.clear();
    for (const std::string& name : sample_names) {
        sample_indices.push_back(bcf_hdr_sample_index(header(), name.c_str()));
        if (sample_indices.back() < 0)
            error("[E:%s:%d %s] Cannot find sample ID %s from the BCF file (%s)", TESSARY_HERE,
                  kInitParams, name.c_str(), samples_of(bcf_file_name, header()).c_str());
    }
}

bcf1_t* BCFFilteredReader::read() {
    // Records in the queue have passed the filter and been counted already, so they go straight to
    // the ring without a second test.
    if (!ahead_.empty()) {
        BcfRecord next = std::move(ahead_.front());
        ahead_.pop_front();
        return accept(next);
    }
    // The record is decoded into a spare one that is accepted only on success, so a failed read at
    // the end leaves the newest record in place.
    eof = !(extract_mode ? fetch_listed(spare()) : fetch_accepted(spare()));
    return eof ? nullptr : accept_spare();
}

const bcf1_t* BCFFilteredReader::look_ahead(size_t i) {
    // Only what is still lacking is read: with one record queued, `look_ahead(2)` reads two more.
    // At the end the queue keeps what it has and `eof` stays as it was, for `read` to set once the
    // queue is empty. `n_read` and `n_skipped` already include the records read here.
    while (ahead_.size() <= i) {
        BcfRecord record = new_record();
        if (!(extract_mode ? fetch_listed(record.get()) : fetch_accepted(record.get())))
            return nullptr;
        ahead_.push_back(std::move(record));
    }
    return ahead_[i].get();
}

std::optional<RecordPlace> BCFFilteredReader::read_place() {
    // Those looked at were placed, and checked, as they were read.
    if (!ahead_.empty()) {
        const bcf1_t* next = ahead_.front().get();
        const RecordPlace place{next->rid, next->pos + 1};
        ahead_.pop_front();
        return place;
    }
    const std::optional<RecordPlace> place = cdr.read_place(spare());
    if (header_changes_seen_ != cdr.header_changes) look_up_header_ids();
    if (place && required_order != RecordOrder::kAny) check_order(*place);
    return place;
}

void BCFFilteredReader::check_order(RecordPlace place) {
    if (required_order == RecordOrder::kWithinContigs) {
        // Ids grow as undeclared contigs turn up, so the vector grows with them. New entries are
        // 0, below the first 1-based position.
        if (std::cmp_greater_equal(place.rid, last_pos1_by_contig_.size()))
            last_pos1_by_contig_.resize(place.rid + 1);
        int64_t& last_pos1 = last_pos1_by_contig_[place.rid];
        // Equal positions pass: 100, 100, 120 is in order, while 100, 99 is fatal.
        if (place.pos1 < last_pos1) fail_unsorted(place, {place.rid, last_pos1});
        last_pos1 = place.pos1;
        return;
    }
    // The initial `last_place_` has contig -1, so the first record takes this branch and has no
    // contig to mark as left.
    if (place.rid != last_place_.rid) {
        if (place < last_place_) fail_contig_out_of_order(place);
        // Here the new id is above the last one, so a vector sized for it also covers the contig
        // being left.
        if (std::cmp_greater_equal(place.rid, contigs_left_.size()))
            contigs_left_.resize(place.rid + 1);
        if (last_place_.rid >= 0) contigs_left_[last_place_.rid] = true;
    } else if (place.pos1 < last_place_.pos1) {
        fail_unsorted(place, last_place_);
    }
    // This must come before `last_place_` is overwritten, or the change of contig could not be
    // seen.
    if (place.rid != last_place_.rid) contig_start_ = place;
    if (place.rid < cdr.declared_contigs) last_declared_place_ = place;
    last_place_ = place;
}

/// A record that comes back to a contig already left, or that comes to one declared before a
/// contig already read, is out of order. Otherwise an undeclared contig came between: its id
/// follows those of the declared contigs, wherever its records lie.
void BCFFilteredReader::fail_contig_out_of_order(RecordPlace place) const {
    // The index is within the vector, which was sized for the higher id that the last record had.
    if (contigs_left_[place.rid]) fail_unsorted(place, last_place_);
    // With five declared contigs, ids 0 to 4, and records on 0, 5 and 1, contig 1 was not left
    // before and does not lie before the last declared place on 0. Both tests pass, and the
    // undeclared contig 5 gets the blame. With records on 2 and then 1, this test fails the file
    // as unsorted.
    if (place < last_declared_place_) fail_unsorted(place, last_declared_place_);
    // Declared before the contig that follows it, in the order of the records, the undeclared
    // contig would be in order, also where the reads' reference lacks it.
    const char* contig = contig_label(header(), contig_start_.rid);
    const std::string cure =
        reads_lack(contig)
            ? strprintf(
                  ". Contig lines from the .fai of the reads' reference cannot mend this: declare "
                  "every contig of the records of %s in contig lines, %s included, in the order "
                  "of the records, or leave the records of %s out of %s, since no read can cover "
                  "them",
                  bcf_file_name.c_str(), contig, contig, bcf_file_name.c_str())
            : "";
    fail_absent_contig(contig, contig_start_, cure);
}

bool BCFFilteredReader::reads_lack(const char* contig) const {
    // Without a `has_contig` function nothing is known of the reads, and no contig counts as
    // lacking.
    return paired_reads.has_contig && !paired_reads.has_contig(contig);
}

bool BCFFilteredReader::add_undeclared_contigs() {
    // The flag is set on the first call whatever comes of it, so the file is read through for its
    // contigs at most once.
    if (std::exchange(undeclared_contigs_added_, true)) return false;
    const std::string& name = cdr.chunk.file_name;
    const bool is_chunked = bcf_file_name.find(genomeChunk::kChromPlaceholder) != std::string::npos;
    if (is_chunked || cdr.format.format != vcf || cdr.itr || reads_a_stream()) return false;
    if (TabixIndex(tbx_index_load3(name.c_str(), nullptr, HTS_IDX_SILENT_FAIL))) return false;
    if (add_contigs_of_records(name.c_str(), header()) == 0) return false;
    // Raising the counter makes the next `fetch` or `read_place` look up the contig ids and bind
    // the filter again, as after a change made by the reader itself.
    ++cdr.header_changes;
    return true;
}

bool BCFFilteredReader::reads_a_stream() const {
    // The walk asks at reads on contigs that the VCF lacks, so the file system is asked once.
    if (reads_a_stream_) return *reads_a_stream_;
    if (bcf_file_name.find(genomeChunk::kChromPlaceholder) != std::string::npos)
        return *(reads_a_stream_ = false);
    // htslib reads "-" from standard input, also where a file of that name exists.
    std::error_code failure;
    // With the error code, a path that cannot be examined gives false instead of an exception, and
    // so counts as a stream, which keeps it from being read ahead.
    return *(reads_a_stream_ = cdr.chunk.file_name == "-" ||
                               !std::filesystem::is_regular_file(cdr.chunk.file_name, failure));
}

void BCFFilteredReader::fail_unsorted(RecordPlace later, RecordPlace earlier) const {
    error("%s is not sorted in the order of its header's contigs: %s:%" PRId64
          " comes after %s:%" PRId64,
          bcf_file_name.c_str(), contig_label(header(), later.rid), later.pos1,
          contig_label(header(), earlier.rid), earlier.pos1);
}

void BCFFilteredReader::fail_absent_contig(const char* shown, RecordPlace record,
                                           const std::string& cure) const {
    const char* contig = contig_label(header(), record.rid);
    const char* reads = paired_reads.file_name.c_str();
    const bool reads_lack_contig = reads_lack(contig);
    std::string cause;
    // Declared contigs have the ids below `declared_contigs`: with 25 of them, id 24 has a contig
    // line and id 25 was added while reading. For a declared one, the message puts the mismatch on
    // the reads' side.
    if (record.rid < cdr.declared_contigs)
        cause = strprintf("%s has no contig %s", reads, contig);
    else if (!reads_lack_contig)
        cause = strprintf("its header declares no contig %s", contig);
    else
        cause = strprintf("its header declares no contig %s, which %s lacks too", contig, reads);
    // The reference that the reads were aligned to has no such contig either.
    const std::string ending =
        reads_lack_contig && cure.empty()
            ? strprintf(
                  ". The header's contig lines cannot mend this: leave the records of %s out "
                  "of %s, since no read can cover them",
                  contig, bcf_file_name.c_str())
            : cure;
    error(
        "The contig %s was absent in the VCF header. This happens when contigs in VCF header do "
        "not match to actual records. Rewrite the contig lines of the VCF header from the "
        "reference's FASTA index (.fai) to resolve this problem (%s has a record at %s:%" PRId64
        ", and %s)%s",
        shown, bcf_file_name.c_str(), contig, record.pos1, cause.c_str(), ending.c_str());
}

/// Decodes and counts the next record of the input; false at the end.
bool BCFFilteredReader::fetch(bcf1_t* rec) {
    const bool found = cdr.read(rec);
    // This precedes the test for the end, since the header may have changed even when no record
    // was found, and it precedes the filter, which relies on the current ids.
    if (header_changes_seen_ != cdr.header_changes) look_up_header_ids();
    if (!found) return false;
    if (required_order != RecordOrder::kAny) check_order({rec->rid, rec->pos + 1});

    // Rejected records count too, as do those passed over while `find` searches for a listed
    // variant.
    if (!progress_due(++n_read, progress_interval)) return true;
    if (extract_mode)
        notice("Reading %" PRId64 " variants, Skipping %" PRId64 ", Missing %" PRId64, n_read,
               n_skipped, n_missing);
    else
        notice("Reading %" PRId64 " variants at %s, Skipping %" PRId64 ", Missing %" PRId64 ".",
               n_read, position_label(header(), rec).c_str(), n_skipped, n_missing);
    return true;
}

bool BCFFilteredReader::fetch_accepted(bcf1_t* rec) {
    while (fetch(rec)) {
        if (passed_vfilter(header(), rec)) return true;
        ++n_skipped;
    }
    return false;
}

bool BCFFilteredReader::passed_vfilter(bcf_hdr_t* hdr, bcf1_t* rec) {
    // Thinning comes first and spares the dropped records the costlier tests. They count in
    // `n_skipped` but in no entry of `skipped_by`. With a fraction below 1, a second call on the
    // same record may answer differently.
    if (thinned_out(keep_fraction)) return false;
    if (!vfilter.is_on()) return true;
    default_to_newest(hdr, rec);
    if (!vfilter.passes_site_tests(rec)) {
        // Of the site tests only this one is tallied. With the default limit of 2, a record with
        // REF and two ALT alleles has 3 and is counted, even if another site test fails as well.
        if (rec->n_allele > vfilter.max_alleles) ++skipped_by.alleles;
        return false;
    }
    if (!vfilter.needs_genotype_stats) return true;

    // Besides telling whether GT is there, this call fills `allele_counts` and `allele_number`,
    // which the statistics below are taken from.
    if (!parse_genotypes(hdr, rec))
        error(
            "[E:%s:%d %s] Cannot find the field GT from the VCF file at position %s (%s: the site "
            "filter counts the individuals' alleles in GT, and this record has none. %s)",
            TESSARY_HERE, "bool BCFFilteredReader::passed_vfilter(bcf_hdr_t*, bcf1_t*)",
            position_label(hdr, rec).c_str(), bcf_file_name.c_str(),
            cure_without_gt(hdr, rec).c_str());
    // All ALT alleles are taken together: with 20 called alleles, 14 of them REF, this gives 6,
    // and the minor allele count is min(6, 14) = 6. For 12 selected samples the call rate is 20 /
    // 24, about 0.83.
    const auto non_reference = static_cast<int32_t>(allele_number - allele_counts[0]);
    const size_t n_samples = sample_indices.size();
    const auto verdict = vfilter.genotype_stats_verdict(non_reference, allele_number, n_samples);
    skipped_by.add(vfilter, verdict, non_reference, allele_number, n_samples);
    return verdict == bcf_vfilter_arg::GenotypeVerdict::kPassed;
}

int32_t BCFFilteredReader::set_buffer_size(int32_t buffer_size) {
    resize_ring(buffer_size, "void BCFFilteredReader::set_buffer_size(int32_t)");
    return buffer_size;
}

int32_t BCFFilteredReader::clear_buffer_before(const char* chrom, int32_t pos1) {
    // Without a name the position comes from the newest record, so an empty ring must return
    // before `cursor()` is used.
    if (!chrom && n_buffered == 0) return 0;
    const int32_t rid = chrom ? bcf_hdr_name2id(header(), chrom) : cursor()->rid;
    const int64_t keep_from1 = chrom ? pos1 : cursor()->pos + 1;
    if (rid < 0)
        error("[E:%s:%d %s] Cannot find chromosome %s from header", TESSARY_HERE,
              "int32_t BCFFilteredReader::clear_buffer_before(const char*, int32_t)",
              or_null(chrom));
    // The end of a record decides, not its start: for position 1000, a record with `pos` 994 and
    // `rlen` 5 ends at 999 and is dropped, while one with `pos` 995 ends at 1000 and stays.
    return drop_oldest_while([&](const bcf1_t& record) {
        return record.rid < rid || (record.rid == rid && last_pos1(record) < keep_from1);
    });
}

bool BCFFilteredReader::jump_to(const char* chrom, int32_t pos1) {
    // Before the first record, the jump is measured from the start of the header's first contig,
    // which also stands in for a null `chrom`.
    const int32_t from_rid = cursor() ? cursor()->rid : 0;
    const int64_t from_pos0 = cursor() ? cursor()->pos : 0;
    if (!chrom) chrom = contig_name(header(), from_rid);
    const int32_t rid = chrom ? bcf_hdr_name2id(header(), chrom) : -1;
    if (rid < 0)
        error("[E:%s] Cannot move to %s", "bool BCFFilteredReader::jump_to(const char*, int32_t)",
              or_null(chrom));

    // `pos` is 0-based and `pos1` 1-based, so a target at the newest record's own position still
    // counts as ahead, at distance 0. From `pos` 999 to position 1500 the distance is 500: a
    // threshold of 501 reads on, one of 500 uses the index. The default of 0 is below no distance,
    // so it leaves such jumps to the index.
    const bool is_ahead = from_rid < rid || (from_rid == rid && from_pos0 < pos1);
    const bool is_near = jump_threshold == kMaxPosition ||
                         (from_rid == rid && pos1 - 1 - from_pos0 < jump_threshold);
    if (is_ahead && is_near) {
        // Reading on goes through `read`, so the site filter applies and passed-over records enter
        // the ring. For position 100, a record with `pos` 95 and `rlen` 10 ends at 105 and stops
        // the search, although it starts earlier.
        while (const bcf1_t* rec = read())
            if (rec->rid > rid || (rec->rid == rid && last_pos1(*rec) >= pos1)) return true;
        return false;
    }
    if (!cdr.jump_to(chrom, pos1)) return false;
    // An earlier read may have reached the end; after the jump there may be records again.
    eof = false;
    return true;
}

bool BCFFilteredReader::add_variant_to_extract(const bcf_hdr_t* hdr, bcf1_t* rec) {
    // The mode is switched on even when the variant was listed before. With a null `rec` there
    // must be a newest record to take the key from.
    extract_mode = true;
    return variants_to_extract.emplace(hdr ? hdr : header(), rec ? rec : cursor()).second;
}

bool BCFFilteredReader::fetch_listed(bcf1_t* rec) {
    while (!variants_to_extract.empty()) {
        // Taking the key out of the set means that each listed variant is searched for once,
        // whether it is found or not, and that the loop ends when the set is empty.
        const auto listed = variants_to_extract.extract(variants_to_extract.begin());
        if (!find(listed.value(), rec)) {
            ++n_missing;
        } else if (!passed_vfilter(header(), rec)) {
            ++n_skipped;
        } else {
            // Only a record that is about to be returned sets the ploidies, so missing and
            // rejected variants leave them alone.
            set_ploidies_by_sex(rec);
            return true;
        }
    }
    return false;
}

bool BCFFilteredReader::find(const variantKeyS& key, bcf1_t* rec) {
    // The key's position is 0-based and the jump's 1-based; the 64-bit sum cannot overflow before
    // it is clamped.
    if (!cdr.jump_to(key.chrom.c_str(), clamp_position(key.pos + int64_t{1}))) return false;
    // The records of one position come in any order, so only a later position ends the search.
    while (fetch(rec) && key.chrom == cdr.get_seqname(rec) && rec->pos <= key.pos)
        if (variantKeyS(header(), rec) == key) return true;
    return false;
}

}  // namespace tessary
