// Reads a plain, gzip or BGZF text file line by line and splits each line into fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/hts_handles.h"

namespace tessary {

/// Nothing is allocated per line; the fields are valid until the next `read_line`.
class tsv_reader {
public:
    tsv_reader() = default;

    /// Opens the file; failure is fatal.
    explicit tsv_reader(const std::string& name);

    /// Whether the file could be opened as text.
    bool open(const std::string& name);

    /// Whether a file was open and closed without error. The destructor closes it too.
    bool close();

    /// Reads the next line and returns its number of fields: 0 at the end of the input and for an
    /// empty line, where callers stop alike. A damaged or truncated file is fatal. A byte-order
    /// mark before the first line is passed over.
    int32_t read_line();

    /// Field `i` of the current line; an index without a field is fatal. The conversions are those
    /// of `strtol` and `strtod`: what follows the number is ignored, and no number gives 0.
    const char* str_field_at(int32_t i) const { return field_at(i).data(); }
    int64_t int_field_at(int32_t i) const;
    double double_field_at(int32_t i) const;
    std::string_view field_at(int32_t i) const { return checked_field(i, "str_field_at"); }

    /// Field `i` as an id or a count: anything but a whole number from 0 to 2^31 - 1 is fatal.
    int32_t count_field_at(int32_t i) const;

    /// Makes `texts` a copy of the fields and returns their number.
    int32_t store_to_vector(std::vector<std::string>& texts) const;

    /// From now on reads only the lines of a region, through the file's tabix index. False when
    /// the region cannot be queried; a missing index is fatal.
    bool jump_to(const char* region);
    bool jump_to(const char* chrom, int32_t beg1, int32_t end1);

    /// A fatal error about the current line, which adds the file's name and the line's number.
    [[noreturn, gnu::format(printf, 2, 3)]] void fail(const char* format, ...) const;

    std::string filename;
    KString line;           // split in place: a NUL ends each field
    int32_t last_read = 0;  // length of the last line, negative at the end
    int32_t nfields = 0;
    int64_t nlines = 0;  // lines split so far
    int delimiter = 0;   // the one separator character, or 0 for runs of white space
    /// Whether an empty line ends the input, with a warning when lines follow it. Lists in which
    /// an empty line is a line like any other clear it and read on while `last_read` >= 0.
    bool stops_at_empty_line = true;

private:
    std::string_view checked_field(int32_t i, const char* accessor) const {
        if (i < 0 || i >= nfields) fail_field_access(i, accessor);
        return fields[i];
    }
    [[noreturn]] void fail_field_access(int32_t i, const char* accessor) const;
    int32_t next_line(KString& text);
    void skip_byte_order_mark();
    void check_whole_file();
    void warn_of_unread_lines();
    [[noreturn]] void fail_reading() const;
    void split_at_white_space();
    void split_at_delimiter();

    BgzfFile hp;  // reads plain and gzip files too
    bool checksum_checked = false;
    bool at_file_start = false;
    bool ended = false;  // at an empty line
    TabixIndex tbx;
    HtsIterator itr;  // set by `jump_to`
    std::vector<std::string_view> fields;
};

}  // namespace tessary
