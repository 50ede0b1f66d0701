/*
 * Reads genomic intervals from a text file with one per line, from a comma-separated string, or
 * from both, and writes them back as text. `parse_intervals` gathers the texts, `set` parses a
 * single one, and a bare contig name stands for the whole sequence in both directions.
 */
#include "hts/genome_interval.h"

#include <unistd.h>

#include <cstdlib>

#include "framework/Error.h"
#include "framework/hts_handles.h"
#include "framework/tsv_reader.h"
#include "framework/utils.h"

namespace tessary {
namespace {

/// A number that had to be cut to 32 bits would be some other position.
bool parse_position(const std::string& text, int32_t& pos1) {
    // 3000000000 fits no `int32_t`, so the two readings differ and the text is refused.
    return str2int32(text, pos1) && pos1 == std::strtoll(text.c_str(), nullptr, 10);
}

void append_listed(std::vector<GenomeInterval>& intervals, const std::string& file_name) {
    tsv_reader list;
    list.delimiter = '\n';  // each line is one field
    list.stops_at_empty_line = false;
    if (!list.open(file_name)) {
        // A file that is missing or unreadable adds no intervals and raises no error; one that is
        // readable but cannot be opened as a list is fatal.
        if (access(file_name.c_str(), R_OK) != 0) return;
        error("Cannot read intervals from %s: it is not a text file", file_name.c_str());
    }
    for (list.read_line(); list.last_read >= 0; list.read_line())
        intervals.emplace_back(std::string(list.line.view()));
}

}  // namespace

void GenomeInterval::set(std::string_view name, int32_t first1, int32_t last1) {
    seq = name;
    start1 = first1;
    end1 = last1;
}

void GenomeInterval::set(const std::string& text) {
    std::vector<std::string> pieces;
    split(pieces, ":-", text);
    // "chr1" covers the whole sequence and "chr1:100-200" gives both ends. With two pieces,
    // `pieces[1]` and `pieces.back()` are the same, so "chr1:100" is the single position 100,
    // whereas `genomeLocus` would run to the end of the contig.
    if (pieces.size() == 1)
        chromosomify();
    else if (pieces.empty() || pieces.size() > 3 || !parse_position(pieces[1], start1) ||
             !parse_position(pieces.back(), end1))
        print_and_exit("[%s:%d %s] Invalid genomic interval: %s\n", TESSARY_HERE, "set",
                       text.c_str());
    seq = pieces[0];
}

void GenomeInterval::chromosomify() {
    start1 = 1;
    end1 = kWholeSequenceEnd1;
}

std::string GenomeInterval::to_string() const {
    std::string text = seq;
    // The whole sequence is written as its bare name, which `set` reads back to the same bounds. A
    // single position comes out as "chr1:100-100".
    if (start1 != 1 || end1 != kWholeSequenceEnd1) append(text, ':', start1, '-', end1);
    return text;
}

void GenomeInterval::to_string(kstring_t* s) const { assign(s, to_string()); }

void parse_intervals(std::vector<GenomeInterval>& intervals, const std::string& interval_list,
                     const std::string& interval_string) {
    // Earlier contents are dropped. Intervals of the file come first, then those of the string,
    // neither sorted nor merged.
    intervals.clear();
    if (!interval_list.empty()) append_listed(intervals, interval_list);

    std::vector<std::string> texts;
    split(texts, ",", interval_string);
    for (const std::string& text : texts) intervals.emplace_back(text);
}

}  // namespace tessary
