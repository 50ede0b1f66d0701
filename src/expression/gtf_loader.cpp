// The constructor of `gtf`: turns the lines of a file into elements.

#include <cinttypes>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "expression/gtf.h"
#include "expression/gtf_attributes.h"
#include "framework/Error.h"
#include "framework/tsv_reader.h"

namespace tessary {
namespace {

// The names follow the order of the columns in the file, so each one doubles as the field index
// given to the reader. The number of columns derives from the last name, 8 + 1 = 9, and load_line
// insists on exactly that many.
enum Column { kSeqname, kSource, kFeature, kStart, kEnd, kScore, kStrand, kFrame, kAttributes };
constexpr int32_t kColumns = kAttributes + 1;
constexpr int64_t kLinesPerNotice = 1000000;

// The constructor of `gtf` fills this by position, so the fields must keep this order: exchanging
// two of the flags would still compile. An empty `gene_types` means no filtering. The transparent
// std::less<> lets a string_view be looked up without first building a string.
struct GtfSettings {
    std::set<std::string, std::less<>> gene_types;
    bool add_chr;
    bool remove_chr;
    bool create_gene_transcript;
};

/// The columns of a line that is kept.
struct GtfLine {
    // Borrowed, not copied: the contig is the text of a string local to load_line, and
    // `attributes` refers to another local there. A GtfLine must therefore not outlive that call.
    const char* contig;
    std::string_view feature;
    int32_t start, end;
    const char* strand;
    const char* frame;
    const gtfEntryParser& attributes;
};

// When adding, "1" becomes "chr1", while a name that has the prefix already is fatal. When
// removing, "chr1" becomes "1" and a plain "1" stays as it is. With both flags set, adding wins
// because it returns first.
std::string contig_name(std::string_view seqname, const GtfSettings& settings) {
    constexpr std::string_view kChr = "chr";
    const bool has_chr = seqname.starts_with(kChr);
    if (settings.add_chr) {
        if (has_chr)
            error("--gtf-add-chr option is on, but chr is already included in the chromosome name");
        return std::string(kChr).append(seqname);
    }
    if (settings.remove_chr && has_chr) seqname.remove_prefix(kChr.size());
    return std::string(seqname);
}

// Searches the raw attribute text instead of the parsed attributes. The whole text is searched for
// gene_type before gene_biotype is tried, so gene_type wins wherever it stands. From `gene_type
// "lincRNA"; level 2` it returns lincRNA, as a view of the field and not a copy.
std::string_view gene_type_of(const tsv_reader& reader) {
    const std::string_view text = reader.field_at(kAttributes);
    for (const std::string_view opening : {"gene_type \"", "gene_biotype \""}) {
        const size_t at = text.find(opening);
        if (at == std::string_view::npos) continue;
        const std::string_view rest = text.substr(at + opening.size());
        return rest.substr(0, rest.find('"'));
    }
    reader.fail("Cannot find gene_type or gene_biotype from attrbute string %s",
                reader.str_field_at(kAttributes));
}

void count_line_of_type(std::string_view type, gtf::ByName<int64_t>& lines_by_type) {
    // Only the first line of a type inserts an entry; it starts at 0, so the increment below makes
    // it 1.
    auto found = lines_by_type.find(type);
    if (found == lines_by_type.end()) found = lines_by_type.emplace(type, 0).first;
    ++found->second;
}

int32_t position_at(const tsv_reader& reader, Column column) {
    using namespace std::string_view_literals;
    // strtoll stops at the first character it cannot use: "1e+05" leaves "e+05" and is refused.
    // `rest` equal to `text` means that no digit was read, as with an empty field. A number too
    // large for 64 bits comes back as the nearest limit, which the range check then refuses, just
    // as it does 2147483648.
    const char* text = reader.str_field_at(column);
    char* rest = nullptr;
    const int64_t position = std::strtoll(text, &rest, 10);
    // Tools that write tables leave "100.0" or "100 " for 100, but also "1e+05", which is not 1.
    const bool whole = rest != text && (*rest == '\0' || rest == ".0"sv || rest == " "sv);
    if (!whole || !std::in_range<int32_t>(position))
        reader.fail("Cannot read %s as a 32-bit position", text);
    return static_cast<int32_t>(position);
}

// An absent key and an empty value are treated alike. The fallback's value is returned unchecked,
// so the result can still be empty.
std::string first_of(const gtfEntryParser& attributes, const char* key, const char* fallback) {
    std::string value = attributes.get(key);
    return value.empty() ? attributes.get(fallback) : value;
}

std::string gene_biotype(const GtfLine& line) {
    return first_of(line.attributes, "gene_type", "gene_biotype");
}

// Also called for lines that are not gene lines, by add_missing_parents. The gene then gets the
// start and end of that line, for instance those of an exon.
void add_gene(const GtfLine& line, gtf& annotation) {
    annotation.addGene(line.contig, line.start, line.end, line.strand,
                       line.attributes.get("gene_id"),
                       first_of(line.attributes, "gene_name", "gene_id"), gene_biotype(line));
}

// The type is a parameter because the callers take it from different attributes: a transcript line
// has its own transcript_type, while a transcript made from another line is given the type of its
// gene.
void add_transcript(const GtfLine& line, const std::string& transcript_type, gtf& annotation) {
    annotation.addTranscript(line.contig, line.start, line.end, line.strand,
                             line.attributes.get("gene_id"), line.attributes.get("transcript_id"),
                             transcript_type);
}

// The gene goes first, because the transcript is added under that gene's id.
void add_missing_parents(const GtfLine& line, gtf& annotation) {
    if (!annotation.genesById.contains(line.attributes.get("gene_id"))) add_gene(line, annotation);
    if (!annotation.transcriptsById.contains(line.attributes.get("transcript_id")))
        add_transcript(line, gene_biotype(line), annotation);
}

/// A line of any other feature adds nothing.
void add_element(const GtfLine& line, gtf& annotation) {
    // The names bind by position, so they must follow the order of GtfLine's fields. `start` and
    // `end`, or `strand` and `frame`, have the same type and could change places unnoticed.
    const auto& [contig, feature, start, end, strand, frame, attributes] = line;
    const std::string transcript_id = attributes.get("transcript_id");
    if (feature == kGeneType)
        add_gene(line, annotation);
    else if (feature == kTranscriptType)
        add_transcript(line, attributes.get("transcript_type"), annotation);
    else if (feature == kExonType)
        annotation.addExon(contig, start, end, strand, transcript_id);
    else if (feature == kCdsType)
        annotation.addCDS(contig, start, end, strand, frame, transcript_id);
    else if (feature == kUtrType || feature == "five_prime_utr" || feature == "three_prime_utr")
        annotation.addUTR(contig, start, end, strand, transcript_id);
    else if (feature == kStartCodonType)
        annotation.addStartCodon(contig, start, end, strand, transcript_id);
    else if (feature == kStopCodonType)
        annotation.addStopCodon(contig, start, end, strand, transcript_id);
}

/// Loads the reader's current line unless its gene type is unwanted, and tells whether it did.
bool load_line(const tsv_reader& reader, const GtfSettings& settings, gtf& annotation) {
    // Runs ahead of the gene type filter, so a name that already has chr is fatal under
    // --gtf-add-chr even on a line that would have been left out.
    const std::string contig = contig_name(reader.field_at(kSeqname), settings);
    if (reader.nfields != kColumns)
        reader.fail("The number of fields are not exactly 9\n%s", reader.str_field_at(kSeqname));

    // A lost quote would also garble the gene type, and the line would pass for an unwanted one.
    const gtfEntryParser attributes(reader.field_at(kAttributes));
    if (attributes.unclosed_quote)
        reader.fail("A quote is never closed in %s", reader.str_field_at(kAttributes));
    // The type is counted before it is looked up, so lines_by_gene_type also covers the types that
    // were not asked for. Without a filter nothing is counted, and a line needs no gene type. An
    // unwanted line returns before its positions are read, so a bad position there goes unnoticed.
    if (!settings.gene_types.empty()) {
        const std::string_view type = gene_type_of(reader);
        count_line_of_type(type, annotation.lines_by_gene_type);
        if (!settings.gene_types.contains(type)) return false;
    }

    // Set by kept lines only, and only if the prefix really was added or removed.
    if (contig != reader.field_at(kSeqname)) annotation.contigs_renamed = true;
    const GtfLine line{.contig = contig.c_str(),
                       .feature = reader.field_at(kFeature),
                       .start = position_at(reader, kStart),
                       .end = position_at(reader, kEnd),
                       .strand = reader.str_field_at(kStrand),
                       .frame = reader.str_field_at(kFrame),
                       .attributes = attributes};
    // The parents must be there before the element, which is added under its transcript's id.
    if (settings.create_gene_transcript) add_missing_parents(line, annotation);
    add_element(line, annotation);
    return true;
}

void load_gtf(const char* path, const GtfSettings& settings, gtf& annotation) {
    tsv_reader reader(path);
    // Set before the first read: the attributes contain spaces, and only tabs may separate the
    // nine columns.
    reader.delimiter = '\t';
    notice("Started reading GTF file %s...", path);

    int64_t entries = 0, kept = 0;
    for (int64_t lines = 0; reader.read_line() > 0; ++lines) {
        if (lines % kLinesPerNotice == 0)
            notice("Reading line %" PRId64 " from %s...", lines, path);
        // Comment lines must be passed over here, since load_line would refuse them for their
        // number of fields. They count as lines but not as entries.
        if (reader.field_at(kSeqname).starts_with('#')) continue;
        if (load_line(reader, settings, annotation) && ++kept % kLinesPerNotice == 0)
            notice("%" PRId64 " of %" PRId64 " entries have matching gene types...", kept, entries);
        ++entries;
    }
    notice("Finished reading %" PRId64 " lines from %s", reader.nlines, path);
}

}  // namespace

gtf::gtf(const char* path, const std::vector<std::string>& geneTypes, bool addChr, bool removeChr,
         bool createGeneTranscript) {
    // Genes are then made from the first line that names them, which a gene line cannot follow.
    if (createGeneTranscript)
        gene_lines_note = strprintf(
            ". %s already has gene lines, so --create-gene-transcript is not needed: leave it out",
            path);
    // The braces fill GtfSettings in the order of its fields. Going from a vector to a set drops
    // gene types that were given twice.
    load_gtf(path, {{geneTypes.begin(), geneTypes.end()}, addChr, removeChr, createGeneTranscript},
             *this);
    // Waits until the last line is loaded, so that the index covers every element.
    index_by_position();
    rewind();
}

}  // namespace tessary
