/*
 * Turns a text file into lines of fields: htslib delivers a decompressed line, which is then cut
 * in place, so that the fields are views into `line`, each ended by a NUL. A reader is opened
 * first, may be limited to a region by `jump_to`, and is then read by repeated `read_line` calls.
 * A call that finds no fields also runs the checks for damage and, where an empty line ends the
 * list, looks for lines left unread. Damage that is found is fatal, so that it cannot pass for a
 * short list.
 */
#include "framework/tsv_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

// What htslib's line readers return when no line is left; lower values are errors.
constexpr int kEndOfInput = -1;

/// Spreadsheet programs begin the text files that they save with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The range from '\t' to '\r' also takes in '\n', '\v' and '\f', whatever the locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// A table whose columns happen to be those of a known format is detected as that format.
bool holds_text(const htsFormat& detected) {
    constexpr htsExactFormat kTexts[] = {empty_format, text_format,  bed,        sam,        vcf,
                                         fasta_format, fastq_format, fai_format, fqi_format, crai};
    return is_decodable(detected) && std::ranges::count(kTexts, detected.format) > 0;
}

/// Null on failure. `hts_open` would refuse a table of numbers that looks like an index file.
BgzfFile open_text(const std::string& name) {
    RawInput input(hopen(name.c_str(), "r"));
    htsFormat detected{};
    // Detection only peeks at the input, so the stream opened below still begins at the first
    // byte.
    if (!input || hts_detect_format(input.get(), &detected) < 0 || !holds_text(detected))
        return nullptr;

    // If this fails, the handle still belongs to `input`, which closes it; only a stream that
    // exists takes it over.
    BgzfFile stream(bgzf_hopen(input.get(), "r"));
    if (!stream) return nullptr;
    std::ignore = input.release();  // the stream closes it now
    // A gzip file that ends within its header would be read as uncompressed data.
    if (detected.compression != no_compression && bgzf_compression(stream.get()) == no_compression)
        return nullptr;
    return stream;
}

}  // namespace

tsv_reader::tsv_reader(const std::string& name) {
    if (open(name)) return;
    const char* reason =
        access(name.c_str(), R_OK) != 0 ? std::strerror(errno) : "it holds no plain or gzip text";
    error("[E:%s:%d %s] Cannot open file %s for reading (%s)", TESSARY_HERE, "tsv_reader",
          name.c_str(), reason);
}

// The iterator and the index belong to the previous file, so both are dropped before the handle is
// replaced; otherwise `next_line` would go on with the old region.
bool tsv_reader::open(const std::string& name) {
    filename = name;
    itr.reset();
    tbx.reset();
    hp = open_text(name);
    checksum_checked = false;
    at_file_start = true;
    ended = false;
    return hp != nullptr;
}

// `release` gives up the handle before it is closed, so the destructor cannot close it again. A
// second call returns false.
bool tsv_reader::close() { return hp && bgzf_close(hp.release()) == 0; }

int32_t tsv_reader::read_line() {
    fields.clear();
    nfields = 0;
    if (!hp) error("Cannot read %s: the file is not open", filename.c_str());
    // Once an empty line has ended the list, further calls give 0 fields and the end value, until
    // `open` or `jump_to` clears the flag.
    if (ended) {
        last_read = kEndOfInput;
        return 0;
    }

    last_read = next_line(line);
    // Must come before the split, since it moves the text that the fields will point into. A first
    // line that holds nothing but the mark ends up with length 0 and counts as empty.
    if (std::exchange(at_file_start, false)) skip_byte_order_mark();
    if (last_read > 0) {
        if (delimiter == 0)
            split_at_white_space();
        else
            split_at_delimiter();
        ++nlines;
        nfields = static_cast<int32_t>(fields.size());
    }
    // Reached at the end of the input, at an empty line and, when splitting at white space, at a
    // line of blanks. Only the last two can set `ended`.
    if (nfields == 0) {
        check_whole_file();
        ended = last_read >= 0 && stops_at_empty_line;
        if (ended) warn_of_unread_lines();
    }
    return nfields;
}

int32_t tsv_reader::next_line(KString& text) {
    const int32_t length = itr ? tbx_bgzf_itr_next(hp.get(), tbx.get(), itr.get(), &text)
                               : bgzf_getline(hp.get(), '\n', &text);
    // The handle's own error code is tested too, so an error recorded there is fatal even when a
    // length came back.
    if (length < kEndOfInput || hp->errcode != 0) fail_reading();
    return length;
}

void tsv_reader::skip_byte_order_mark() {
    if (!line.view().starts_with(kByteOrderMark)) return;
    line.l -= kByteOrderMark.size();
    // The length was reduced first, so `line.l + 1` covers the remaining text and its NUL: of a
    // 5-byte line "<mark>id", 3 bytes move.
    std::memmove(line.s, line.s + kByteOrderMark.size(), line.l + 1);
    last_read -= static_cast<int32_t>(kByteOrderMark.size());
}

/// Empty lines at the very end, which editors leave, end nothing that was meant to be read.
void tsv_reader::warn_of_unread_lines() {
    const int64_t empty_line = nlines + (last_read == 0 ? 1 : 0);
    KString rest;
    while (next_line(rest) >= 0) {
        if (std::ranges::all_of(rest.view(), is_space)) continue;
        warning("Line %" PRId64
                " of %s is empty, which ends its list: the lines after it were not read",
                empty_line, filename.c_str());
        return;
    }
}

/// Most callers stop at a line without fields, which may itself come of damage.
void tsv_reader::check_whole_file() {
    // The end marker is tested at each line without fields, the checksum at most once per `open`.
    // Where the input has run out, the second pass is not made and its flag stays unset.
    if (lacks_end_marker(hp.get())) fail_reading();
    if (last_read == kEndOfInput || std::exchange(checksum_checked, true)) return;
    // Through a second handle, since the others read on. A pipe cannot be read twice.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(filename, ignored)) return;
    const BgzfFile again = open_text(filename);
    // The name could be opened before, so failing to open it now counts as damage as well.
    if (!again || gzip_checksum_fails(again.get())) fail_reading();
}

void tsv_reader::fail_reading() const {
    error("Cannot read %s after line %" PRId64 ": the file is truncated or damaged",
          filename.c_str(), nlines);
}

// Runs of white space separate fields and never make an empty one: "  a  b " gives "a" and "b". A
// field that reaches the end of the line writes its NUL over the one already there.
void tsv_reader::split_at_white_space() {
    char* const end = line.s + line.l;
    for (char* next = line.s; next < end; ++next) {
        const char* start = next;
        while (next < end && !is_space(*next)) ++next;
        if (next == start) continue;
        fields.emplace_back(start, next - start);
        *next = '\0';
    }
}

void tsv_reader::split_at_delimiter() {
    char* const end = line.s + line.l;
    // The bound includes `end`, so that a delimiter in last place is followed by one more, empty
    // field: "a,,b," split at ',' gives "a", "", "b" and "".
    for (char* next = line.s; next <= end; ++next) {
        const char* start = next;
        next = std::find(next, end, static_cast<char>(delimiter));
        fields.emplace_back(start, next - start);
        *next = '\0';
    }
}

int64_t tsv_reader::int_field_at(int32_t i) const {
    const std::string_view text = checked_field(i, "int_field_at");
    // Nearly every field is a plain number, which converts several times faster this way.
    if (const auto plain = parse_number<int64_t>(text)) return *plain;
    // Reached for text such as "12abc", which gives 12, and for numbers beyond 64 bits, which
    // `strtol` holds at its limits. It relies on the NUL that the split wrote after the field.
    return std::strtol(text.data(), nullptr, 10);
}

double tsv_reader::double_field_at(int32_t i) const {
    return std::strtod(checked_field(i, "double_field_at").data(), nullptr);
}

int32_t tsv_reader::count_field_at(int32_t i) const {
    const std::string_view text = checked_field(i, "int_field_at");
    const std::optional<int32_t> count = parse_number<int32_t>(text);
    // "12x" and 2147483648 do not parse as a whole `int32_t`; "-1" parses and is refused here. The
    // message counts columns from 1.
    if (!count || *count < 0)
        fail("Column %d holds %s instead of a number of at least 0", i + 1, text.data());
    return *count;
}

int32_t tsv_reader::store_to_vector(std::vector<std::string>& texts) const {
    // Copies the characters, since the next `read_line` overwrites the buffer that the views point
    // into.
    texts.assign(fields.begin(), fields.end());
    return nfields;
}

bool tsv_reader::jump_to(const char* region) {
    // The first line of a region is not taken for the start of the file, and a list that had ended
    // can be read again.
    at_file_start = false;
    ended = false;
    // Loaded at the first jump and kept for later ones until `open` drops it.
    if (!tbx) tbx.reset(tbx_index_load(filename.c_str()));
    if (!tbx)
        error("[E:%s] Could not load .tbi/.csi index of %s\n",
              "bool tsv_reader::jump_to(const char*)", filename.c_str());

    itr.reset(tbx_itr_querys(tbx.get(), region));
    if (!itr)
        notice("Failed jumping to %s, tbx = %x, itr = %x", region,
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(tbx.get())), 0U);
    return itr != nullptr;
}

bool tsv_reader::jump_to(const char* chrom, int32_t beg1, int32_t end1) {
    // "chr1", 100 and 200 become "chr1:100-200", which tabix takes as 1-based with both ends
    // included.
    return jump_to(strprintf("%s:%d-%d", chrom, beg1, end1).c_str());
}

void tsv_reader::fail(const char* format, ...) const {
    std::string problem;
    va_list args;
    va_start(args, format);
    // Formatted on its own first, then passed on as an argument, so a '%' in a field's text is not
    // read as a format.
    vcatprintf(problem, format, args);
    va_end(args);
    error("%s (%s, line %" PRId64 ")", problem.c_str(), filename.c_str(), nlines);
}

void tsv_reader::fail_field_access(int32_t i, const char* accessor) const {
    fail("[E:%s:%d %s] Cannot access field at %d >= %d", TESSARY_HERE, accessor, i, nfields);
}

}  // namespace tessary
