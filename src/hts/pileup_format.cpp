/*
 * Builds the paths of a pileup set and converts its headers, counts and reference blocks between
 * text and values. Blocks are read from the end of the text forwards, so that whatever remains in
 * front is the contig's name, separators included. A malformed block yields an empty result for
 * the caller to handle, whereas a bad frequency, a missing first line or an empty file ends the
 * run.
 */
#include "hts/pileup_format.h"

#include <filesystem>
#include <limits>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

/// Takes the separator and the non-negative number that end `text` off it.
std::optional<int32_t> take_last_number(std::string_view& text, char separator) {
    const size_t at = text.rfind(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const std::optional<int32_t> number = parse_number<int32_t>(text.substr(at + 1));
    // The text is cut even when the number proves malformed, so after a failure it no longer holds
    // the whole input.
    text = text.substr(0, at);
    // An empty optional compares less than 0, so this turns away both unparsable and negative
    // numbers.
    return number >= 0 ? number : std::nullopt;
}

}  // namespace

std::vector<std::string> table_paths(const std::string& prefix,
                                     std::initializer_list<const PileupTable*> tables) {
    std::vector<std::string> paths;
    for (const PileupTable* table : tables) paths.push_back(table->path(prefix));
    return paths;
}

std::vector<RunInput> table_inputs(const char* option, const std::string& prefix,
                                   std::initializer_list<const PileupTable*> tables) {
    std::vector<RunInput> inputs;
    for (const PileupTable* table : tables) inputs.push_back({option, table->path(prefix)});
    return inputs;
}

double frequency_at(const tsv_reader& row) {
    const std::string_view text = row.field_at(SnpTable::kAf);
    const std::optional<double> af = parse_number<double>(text);
    // Phrased as a negation so that NaN, for which both comparisons are false, is refused too.
    if (!(af && *af >= 0 && *af <= 1)) row.fail("AF %s is not a number from 0 to 1", text.data());
    return *af;
}

// The reader has already split the line, so it is joined again with tabs and a final newline to
// match `header`.
bool PileupTable::is_header(const tsv_reader& reader) const {
    std::string line;
    for (int32_t i = 0; i < reader.nfields; ++i)
        append(line, reader.field_at(i), i + 1 < reader.nfields ? '\t' : '\n');
    return line == header;
}

ListedCounts listed_counts(const tsv_reader& row, bool short_form) {
    ListedCounts counts;
    counts.reads = row.int_field_at(DropletTable::kReads);
    counts.umis = row.int_field_at(DropletTable::kUmis);
    // The forms agree up to NUM.UMI. Column 4 then holds the SNPs in the short form but the UMIs
    // with a SNP in the full one.
    if (short_form) {
        counts.snps = row.int_field_at(ShortDropletTable::kSnps);
    } else {
        counts.umis_with_snp = row.int_field_at(DropletTable::kUmisWithSnp);
        counts.snps = row.int_field_at(DropletTable::kSnps);
    }
    return counts;
}

int32_t read_first_line(tsv_reader& reader) {
    const int32_t n_fields = reader.read_line();
    if (n_fields == 0) error("Cannot read the first line of %s", reader.filename.c_str());
    return n_fields;
}

void require_written(const std::string& path) {
    // `is_empty` throws for a missing path, so the first test must precede it. Missing files and
    // pipes pass through here.
    if (std::filesystem::is_regular_file(path) && std::filesystem::is_empty(path))
        error("%s is empty: the run that wrote it did not finish", path.c_str());
}

void append_block(std::string& row, const BlockText& block) {
    append(row, '\t', block.contig, ':', block.beg1, ':', block.length);
}

void append_stranded_block(std::string& row, const StrandedBlockText& block) {
    append_block(row, block);
    append(row, ':', block.reverse ? '-' : '+');
}

void append_unstranded_block(std::string& row, const BlockText& block) {
    // The end is inclusive: start 101 and length 50 give "101-150".
    append(row, '\t', block.contig, ':', block.beg1, '-', block.end1());
}

std::optional<BlockText> parse_block(std::string_view text) {
    // The length stands last and must come off first: "a:b:100:50" gives 50, then 100, and leaves
    // "a:b".
    const std::optional<int32_t> length = take_last_number(text, ':');
    const std::optional<int32_t> beg1 = take_last_number(text, ':');
    if (!length || !beg1 || text.empty()) return std::nullopt;
    // Compares without forming the sum, which could overflow. From start 2147483647, length 1 is
    // accepted and length 2 refused.
    if (*length - 1 > std::numeric_limits<int32_t>::max() - *beg1) return std::nullopt;
    // The contig is a view into the caller's text, which must outlive the result.
    return BlockText{text, *beg1, *length};
}

std::optional<StrandedBlockText> parse_stranded_block(std::string_view text) {
    const bool reverse = text.ends_with(":-");
    if (!reverse && !text.ends_with(":+")) return std::nullopt;
    const std::optional<BlockText> block = parse_block(text.substr(0, text.size() - 2));
    if (!block) return std::nullopt;
    return StrandedBlockText{*block, reverse};
}

bool is_unstranded_block(std::string_view text) {
    // The end comes off before the start. Only the presence of the numbers counts, so 0 passes;
    // "x-y:100:50" fails because "y:100:50" is not a number.
    return take_last_number(text, '-') && take_last_number(text, ':');
}

}  // namespace tessary
