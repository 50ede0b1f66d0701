/*
 * Reads VCF and BCF headers and supplies contigs that a header lacks, either from the file's tabix
 * index or from its records. bcf_alt_hdr_read picks the header's source and leaves the file at its
 * first record. The helpers that add contigs test names against htslib's own header parser first,
 * so that a bad name ends the run with a message that points at its record where one is found. The
 * rest edits headers and records in place, copies contigs between headers, and looks up names,
 * lengths and text fields. Most failures are fatal through error(), but an unreadable header comes
 * back as null.
 */
#include "hts/bcf_utils.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// Stands for a contig without a usable length; being negative, it makes append_contig leave the
// length out.
constexpr int32_t kUnknownLength = -1;

HtsFile open_alternative_header(const htsFile* file) {
    if (file->format.format != vcf || !file->fn) return nullptr;
    const std::string path = std::string(file->fn) + ".hdr";
    std::error_code failure;
    // On failure file_size returns the largest value, not 0, so a missing header file is caught by
    // `failure` alone. An empty one counts as absent.
    if (std::filesystem::file_size(path, failure) == 0 || failure) return nullptr;
    return HtsFile(hts_open(path.c_str(), "r"));
}

/// Passes over a VCF's own header unparsed: it may have been replaced because it is faulty.
bool skip_text_header(htsFile* file) {
    KString line;
    // The #CHROM line is consumed too, so the next read yields the first record. A line without
    // '#' before it means that there is no header, and gives false.
    while (hts_getline(file, '\n', &line) >= 0)
        if (line.l > 0 && !line.view().starts_with("##")) return line.view().starts_with('#');
    return false;
}

// Leaves bcf_hdr_sync to the caller, so that add_contigs can append many lines and sync once.
void append_line(bcf_hdr_t* header, const std::string& line) {
    if (bcf_hdr_append(header, line.c_str()) != 0)
        error("Cannot add the line %s to a VCF header", line.c_str());
}

// These overloads let add_contigs take both the C strings of an index and the std::string names
// gathered from records.
const char* text_of(const char* name) { return name; }
const char* text_of(const std::string& name) { return name.c_str(); }

/// Appends a contig line for each of `names` that the header lacks, in their order, and tells
/// how many it added.
template <class Names>
int32_t add_contigs(bcf_hdr_t* header, const Names& names, const char* source) {
    int32_t added = 0;
    for (const auto& name : names) {
        // The lookup also sees the lines appended earlier in this loop, so a repeated name is
        // added once: chr1, chr2, chr2 with chr1 in the header adds 1.
        if (bcf_hdr_name2id(header, text_of(name)) >= 0) continue;
        append_line(header, strprintf("##contig=<ID=%s>", text_of(name)));
        ++added;
    }
    if (bcf_hdr_sync(header) != 0) error("Cannot add the contigs of %s", source);
    return added;
}

/// Calls `visit(record_number, line)` for each record of a VCF in file order, 1-based, while it
/// returns true.
template <class Visit>
void for_each_record_line(const char* path, Visit visit) {
    // Opens the path anew, so a handle that the caller has on the same file keeps its position.
    const HtsFile file(hts_open(path, "r"));
    if (!file) error("Cannot open %s: %s", path, std::strerror(errno));
    KString line;
    int64_t record_number = 0;
    int result = 0;
    while ((result = hts_getline(file.get(), '\n', &line)) >= 0) {
        const std::string_view text = line.view();
        // Header and blank lines are not counted: after three '#' lines, the fourth line of the
        // file is record 1.
        if (text.empty() || text.starts_with('#')) continue;
        if (!visit(++record_number, text)) return;
    }
    // hts_getline returns -1 at the end of the file and less on a read error, so a truncated read
    // is not taken for the end.
    if (result < -1) error("Cannot read %s to find the contigs of its records", path);
}

/// A field of a tab-separated line, by its 0-based column; empty where the line is shorter.
std::string_view field_of(std::string_view line, int column) {
    for (; column > 0; --column) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return {};
        line.remove_prefix(tab + 1);
    }
    // In the last column find gives npos, and substr then takes the rest of the line.
    return line.substr(0, line.find('\t'));
}

/// Ends the run at the first record of a contig that an index lists and no contig line can
/// declare.
[[noreturn]] void fail_undeclarable_indexed_contig(const char* path, std::string_view name) {
    for_each_record_line(path, [&](int64_t record_number, std::string_view line) {
        if (field_of(line, 0) == name)
            fail_undeclarable_contig(path, record_number, name, field_of(line, 1));
        return true;
    });
    // Reached when no record has the name in its first column, so that only the index can be
    // blamed.
    error(
        "The index of %s lists the contig \"%.*s\", which is no contig name: no contig line "
        "can declare it. Index %s anew",
        path, static_cast<int>(name.size()), name.data(), path);
}

/// Adds the contigs that a VCF's tabix index lists and its header lacks, as htslib does when it
/// reads the header itself: a VCF without contig lines can be read by its index's.
void add_indexed_contigs(htsFile* file, bcf_hdr_t* header) {
    const TabixIndex index(
        tbx_index_load3(file->fn, nullptr, HTS_IDX_SAVE_REMOTE | HTS_IDX_SILENT_FAIL));
    // An index is optional: without one the header keeps just its own contigs.
    if (!index) return;
    // The names point into `index`, which must therefore outlive the add_contigs call below.
    const std::vector<const char*> names = tabix_contigs(index.get());
    for (const char* name : names)
        if (bcf_hdr_name2id(header, name) < 0 && !can_declare_contig(name))
            fail_undeclarable_indexed_contig(file->fn, name);
    add_contigs(header, names, strprintf("the index of %s", file->fn).c_str());
}

/// A VCF's header from its lines up to #CHROM; null when there is none. `declared_contigs` tells
/// how many contigs the lines declare, before those of the index.
BcfHeader read_text_header(htsFile* file, int32_t& declared_contigs) {
    KString line, text;
    int result = 0;
    while ((result = hts_getline(file, '\n', &line)) >= 0) {
        if (line.l == 0) continue;
        // A record before any #CHROM line means there is no header to trust, so the result is
        // null. The loop otherwise stops right after #CHROM, with the first record still unread.
        if (!line.view().starts_with('#')) return nullptr;
        if (kputsn(line.s, line.l, &text) < 0 || kputc('\n', &text) < 0) throw std::bad_alloc();
        if (!line.view().starts_with("##")) break;
    }
    if (result < -1 || text.l == 0) return nullptr;
    BcfHeader header(bcf_hdr_init("r"));
    if (!header || bcf_hdr_parse(header.get(), text.s) != 0) return nullptr;
    // Must be counted before add_indexed_contigs, which enlarges the same number.
    declared_contigs = header->n[BCF_DT_CTG];
    add_indexed_contigs(file, header.get());
    return header;
}

// For chr1 and 1000 this appends ##contig=<ID=chr1,length=1000>, and for chr1 and -1 just
// ##contig=<ID=chr1>.
void append_contig(bcf_hdr_t* header, const char* name, int64_t length) {
    std::string line = strprintf("##contig=<ID=%s", name);
    // htslib drops a contig whose length is negative.
    if (length >= 0) append(line, ",length=", length);
    append_line(header, line + '>');
}

// Takes the length from the text of the contig's header line. A contig without a line, a line
// without the key, and a value that does not parse as int32_t all give kUnknownLength. `rid` must
// be a valid index, as it is not checked here.
int32_t contig_length(const bcf_hdr_t* header, int32_t rid) {
    const bcf_idinfo_t* contig = header->id[BCF_DT_CTG][rid].val;
    bcf_hrec_t* line = contig ? contig->hrec[0] : nullptr;
    const int key = line ? bcf_hrec_find_key(line, "length") : -1;
    if (key < 0) return kUnknownLength;
    return parse_number<int32_t>(line->vals[key]).value_or(kUnknownLength);
}

}  // namespace

// Frees the array but not the names, which belong to the index: the result is valid only while
// `index` lives.
std::vector<const char*> tabix_contigs(tbx_t* index) {
    int n_names = 0;
    const std::unique_ptr<const char*[], Releaser<free>> names(tbx_seqnames(index, &n_names));
    // An index of no contig may give no array at all.
    if (!names) return {};
    return {names.get(), names.get() + n_names};
}

int32_t add_contigs_of_records(const char* path, bcf_hdr_t* header) {
    // Contigs come together in a sorted file, so a name is looked up when it changes alone.
    std::vector<std::string> names;
    // Starts with no value rather than an empty string, so that an empty CHROM in the first record
    // counts as a change and gets reported.
    std::optional<std::string> last;
    for_each_record_line(path, [&](int64_t record_number, std::string_view line) {
        const std::string_view contig = field_of(line, 0);
        if (last == contig) return true;
        last = std::string(contig);
        // Searching `names` as well covers unsorted files: in the order chr1, chr2, chr1 the last
        // one differs from its predecessor but is already listed.
        if (bcf_hdr_name2id(header, last->c_str()) >= 0 ||
            std::ranges::find(names, *last) != names.end())
            return true;
        if (!can_declare_contig(contig))
            fail_undeclarable_contig(path, record_number, contig, field_of(line, 1));
        // Collected now and added after the pass, so the header stays unchanged until every
        // record's name has been accepted.
        names.push_back(*last);
        return true;
    });
    return add_contigs(header, names, path);
}

// Tries the name out by parsing a contig line made from it. The name passes if the parser uses the
// whole line and finds a single key whose value is the name itself. For "a,b=c" the parser sees
// the keys ID and b, so nkeys is 2 and the name is refused.
bool can_declare_contig(std::string_view name) {
    if (name.empty()) return false;
    const std::string line = "##contig=<ID=" + std::string(name) + ">";
    // htslib says why it cannot parse the line, which the caller's message says better.
    const htsLogLevel log_level = hts_get_log_level();
    // The level is global to htslib, hence the saved value that is put back after the parse.
    hts_set_log_level(HTS_LOG_OFF);
    const BcfHeader scratch(allocated(bcf_hdr_init("r")));
    int length = 0;
    const std::unique_ptr<bcf_hrec_t, Releaser<bcf_hrec_destroy>> parsed(
        bcf_hdr_parse_line(scratch.get(), line.c_str(), &length));
    hts_set_log_level(log_level);
    return parsed && std::cmp_equal(length, line.size()) && parsed->nkeys == 1 &&
           parsed->vals[0] == name;
}

// Views need not end in a NUL, so they are printed with an explicit length.
void fail_undeclarable_contig(const char* path, int64_t record_number, std::string_view chrom,
                              std::string_view pos) {
    error("%s has a record whose CHROM is no contig name: record %" PRId64
          ", at POS %.*s, has the CHROM \"%.*s\", which no contig line can declare. Write the "
          "name of its contig in the CHROM of that record, as the reads' header gives it, or "
          "leave the record out",
          path, record_number, static_cast<int>(pos.size()), pos.data(),
          static_cast<int>(chrom.size()), chrom.data());
}

// `declared_contigs` may be null, and is left unwritten when no header could be read.
BcfHeader bcf_alt_hdr_read(htsFile* file, int32_t* declared_contigs) {
    BcfHeader header;
    int32_t declared = -1;  // all of them
    if (const HtsFile alternative = open_alternative_header(file)) {
        std::fprintf(stderr, "[I:%s:%d %s] read alternative header for %s\n", TESSARY_HERE,
                     "bcf_alt_hdr_read", file->fn);
        // The file's own header has to be passed over even though it is unused, or its lines would
        // be read as records.
        if (skip_text_header(file)) header.reset(bcf_hdr_read(alternative.get()));
    } else if (file->format.format == vcf) {
        header = read_text_header(file, declared);
    } else {
        header.reset(bcf_hdr_read(file));
    }
    // Three contig lines plus two contigs from the index report 3, though the header holds 5. The
    // other two sources leave -1, which reports all contigs of the header.
    if (header && declared_contigs)
        *declared_contigs = declared < 0 ? header->n[BCF_DT_CTG] : declared;
    return header;
}

// Only an id beyond the header's contigs is fatal; a negative one passes the check and yields
// null.
const char* bcf_get_chrom(const bcf_hdr_t* header, const bcf1_t* record) {
    if (record->rid >= header->n[BCF_DT_CTG])
        error(
            "[E:%s:%d %s] [E:%s:%d %s] rid '%d' does not have an associated contig defined in the "
            "header.  Try tabix workaround or just add the header.\n",
            TESSARY_HERE, "bcf_get_chrom", TESSARY_HERE, "bcf_get_chrom", record->rid);
    return contig_name(header, record->rid);
}

const char* contig_name(const bcf_hdr_t* header, int32_t rid) {
    // htslib does not promise to check the id.
    return rid >= 0 && rid < header->n[BCF_DT_CTG] ? bcf_hdr_id2name(header, rid) : nullptr;
}

// Never null, so it can go straight into a %s.
const char* contig_label(const bcf_hdr_t* header, int32_t rid) {
    const char* name = contig_name(header, rid);
    return name ? name : "*";
}

std::string position_label(const bcf_hdr_t* header, const bcf1_t* record) {
    // `pos` is 0-based and the label 1-based: pos 99 on chr1 gives chr1:100.
    return strprintf("%s:%" PRId64, contig_label(header, record->rid), record->pos + 1);
}

// htslib decodes a record lazily, so fields such as d.allele and d.id may be read only after this
// call with the matching flag.
void unpack(bcf1_t* record, int which) {
    if (bcf_unpack(record, which) != 0)
        error("Cannot decode the variant record at position %" PRId64, record->pos + 1);
}

int32_t bcf_set_chrom(const bcf_hdr_t* header, bcf1_t* record, const char* name) {
    const int32_t rid = bcf_hdr_name2id(header, name);
    if (rid < 0)
        error("[E:%s:%d %s] [E:%s:%d %s] contig '%s' is not defined in the header\n", TESSARY_HERE,
              "bcf_set_chrom", TESSARY_HERE, "bcf_set_chrom", name);
    return record->rid = rid;
}

void bcf_set_id(bcf1_t* record, const char* id) {
    unpack(record, BCF_UN_STR);  // or decoding it later would bring the old ID back
    // `old` takes over the previous ID and frees it on return.
    const Malloced<char> old(std::exchange(record->d.id, allocated(strdup(id))));
    // m_id is the buffer's allocated size, which htslib consults when it reuses the buffer: "rs12"
    // needs 5 bytes with its NUL.
    record->d.m_id = static_cast<int>(std::strlen(record->d.id) + 1);
}

// Indexed by rid, with -1 for contigs of unknown length.
std::vector<int32_t> bcf_hdr_seqlen(const bcf_hdr_t* header) {
    std::vector<int32_t> lengths(header->n[BCF_DT_CTG]);
    for (int32_t rid = 0; rid < std::ssize(lengths); ++rid)
        lengths[rid] = contig_length(header, rid);
    return lengths;
}

void bcf_hdr_transfer_contigs(const bcf_hdr_t* source, bcf_hdr_t* destination) {
    // Ids without a name are skipped, so later contigs may get a lower id in the destination than
    // in the source.
    for (int32_t rid = 0; rid < source->n[BCF_DT_CTG]; ++rid)
        if (const char* name = bcf_hdr_id2name(source, rid))
            append_contig(destination, name, contig_length(source, rid));
}

void bam_hdr_transfer_contigs_to_bcf_hdr(const sam_hdr_t* source, bcf_hdr_t* destination) {
    for (int32_t tid = 0; tid < sam_hdr_nref(source); ++tid)
        append_contig(destination, sam_hdr_tid2name(source, tid), sam_hdr_tid2len(source, tid));
}

// Both headers must already define the tag, as the lookups below use its ids unchecked when
// assertions are off.
bool same_hrecs(const bcf_hdr_t* destination, const bcf_hrec_t* destination_line,
                const bcf_hdr_t* source, const bcf_hrec_t* source_line) {
    const char* tag = source_line->vals[0];
    const int destination_id = bcf_hdr_id2int(destination, BCF_DT_ID, tag);
    const int source_id = bcf_hdr_id2int(source, BCF_DT_ID, tag);
    assert(destination_id >= 0 && source_id >= 0);

    const char* difference = nullptr;
    // Compares the kind of Number (fixed, A, R, G or variable), not the count: A against R
    // differs, while 1 against 2 does not. When types differ as well, only the lengths are named.
    if (bcf_hdr_id2length(destination, destination_line->type, destination_id) !=
        bcf_hdr_id2length(source, source_line->type, source_id))
        difference = "lengths";
    else if (bcf_hdr_id2type(destination, destination_line->type, destination_id) !=
             bcf_hdr_id2type(source, source_line->type, source_id))
        difference = "types";
    if (difference)
        warning("Warning: trying to combine \"%s\" tag definitions of different %s\n", tag,
                difference);
    return !difference;
}

std::string bcf_hdr_append_info_with_backup_naming(bcf_hdr_t* header, const std::string& tag,
                                                   const std::string& number,
                                                   const std::string& type,
                                                   const std::string& description, bool rename) {
    constexpr int kLastBackup = 9;
    std::string name = tag;
    // INFO, FORMAT and FILTER share this dictionary, so a tag used by any of them counts as taken.
    // With DP and DP_1 taken the result is DP_2; once DP_9 is taken too, it is the empty string,
    // and nothing is added. Without `rename`, a taken tag is returned as it is.
    for (int backup = 1; bcf_hdr_id2int(header, BCF_DT_ID, name.c_str()) >= 0; ++backup) {
        if (!rename) return tag;
        if (backup > kLastBackup) return "";
        name = tag + '_' + std::to_string(backup);
    }
    append_line(header, "##INFO=<ID=" + name + ",Number=" + number + ",Type=" + type +
                            ",Description=\"" + description + "\">");
    return name;
}

int32_t bcf_get_format_string_ro(const bcf_hdr_t* header, bcf1_t* record, const char* tag,
                                 std::vector<std::string>& values) {
    // Negative results tell why there are no strings, and leave `values` untouched.
    constexpr int32_t kUndefined = -1, kNoString = -2, kAbsent = -3;
    const int id = bcf_hdr_id2int(header, BCF_DT_ID, tag);
    if (!bcf_hdr_idinfo_exists(header, BCF_HL_FMT, id)) return kUndefined;
    if (bcf_hdr_id2type(header, BCF_HL_FMT, id) != BCF_HT_STR) return kNoString;
    const bcf_fmt_t* field = bcf_get_fmt_id(record, id);
    if (!field || !field->p) return kAbsent;

    values.resize(record->n_sample);
    const char* text = reinterpret_cast<const char*>(field->p);
    for (std::string& value : values) {
        // Shorter strings are padded with NULs to n bytes, but one that fills all n has no
        // terminator, hence the bounded length.
        value.assign(text, strnlen(text, field->n));
        text += field->size;
    }
    // Counts one byte more per sample for a terminator: 3 samples of width 4 give 15.
    return static_cast<int32_t>(values.size()) * (field->n + 1);
}

}  // namespace tessary
