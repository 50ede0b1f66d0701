#include "framework/tsv_reader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

constexpr int kEndOfInput = -1;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// htslib also opens binary formats and compressions that its line reader cannot handle.
bool holds_text(const htsFile& file) {
    const htsCompression compression = file.format.compression;
    return !file.is_bin && !file.is_cram &&
           (compression == no_compression || compression == gzip || compression == bgzf);
}

}  // namespace

tsv_reader::tsv_reader(const std::string& name) {
    if (!open(name))
        error("[E:%s:%d %s] Cannot open file %s for reading", TESSARY_HERE, "tsv_reader",
              name.c_str());
}

bool tsv_reader::open(const std::string& name) {
    filename = name;
    itr.reset();
    tbx.reset();
    hp.reset(hts_open(name.c_str(), "r"));
    if (hp && !holds_text(*hp)) hp.reset();
    return hp != nullptr;
}

bool tsv_reader::close() { return hp && hts_close(hp.release()) == 0; }

int32_t tsv_reader::read_line() {
    fields.clear();
    nfields = 0;
    if (!hp) error("Cannot read %s: the file is not open", filename.c_str());

    last_read = itr ? tbx_itr_next(hp.get(), tbx.get(), itr.get(), &line)
                    : hts_getline(hp.get(), '\n', &line);
    if (last_read < kEndOfInput || read_failed(hp.get()) ||
        (last_read == kEndOfInput && lacks_end_marker(hp.get())))
        error("Cannot read %s after line %" PRId64 ": the file is truncated or damaged",
              filename.c_str(), nlines);
    if (last_read <= 0) return 0;

    if (delimiter == 0)
        split_at_white_space();
    else
        split_at_delimiter();
    ++nlines;
    nfields = static_cast<int32_t>(fields.size());
    return nfields;
}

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
    return std::strtol(text.data(), nullptr, 10);
}

double tsv_reader::double_field_at(int32_t i) const {
    return std::strtod(checked_field(i, "double_field_at").data(), nullptr);
}

int32_t tsv_reader::count_field_at(int32_t i) const {
    const std::string_view text = checked_field(i, "int_field_at");
    const std::optional<int32_t> count = parse_number<int32_t>(text);
    if (!count || *count < 0)
        fail("Column %d holds %s instead of a number of at least 0", i + 1, text.data());
    return *count;
}

int32_t tsv_reader::store_to_vector(std::vector<std::string>& texts) const {
    texts.assign(fields.begin(), fields.end());
    return nfields;
}

bool tsv_reader::jump_to(const char* region) {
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
    return jump_to(strprintf("%s:%d-%d", chrom, beg1, end1).c_str());
}

void tsv_reader::fail(const char* format, ...) const {
    std::string problem;
    va_list args;
    va_start(args, format);
    vcatprintf(problem, format, args);
    va_end(args);
    error("%s (%s, line %" PRId64 ")", problem.c_str(), filename.c_str(), nlines);
}

void tsv_reader::fail_field_access(int32_t i, const char* accessor) const {
    fail("[E:%s:%d %s] Cannot access field at %d >= %d", TESSARY_HERE, accessor, i, nfields);
}

}  // namespace tessary
