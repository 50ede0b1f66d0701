// A stretch of one sequence, and lists of such stretches given as text.
#pragma once

#include <htslib/kstring.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class GenomeInterval {
public:
    /// From 1 to this position stands for the whole sequence, whatever its length.
    static constexpr int32_t kWholeSequenceEnd1 = (1 << 29) - 1;

    GenomeInterval(std::string_view name, int32_t first1, int32_t last1) {
        set(name, first1, last1);
    }
    explicit GenomeInterval(const std::string& text) { set(text); }

    void set(std::string_view name, int32_t first1, int32_t last1);

    /// Parses "seq", "seq:pos" or "seq:start-end"; any other text exits with status 1. Every ':'
    /// and '-' separates, so a name cannot hold one.
    void set(const std::string& text);

    /// Widens the interval to the whole sequence.
    void chromosomify();

    /// "seq:start-end", or "seq" for the whole sequence.
    std::string to_string() const;
    void to_string(kstring_t* s) const;

    bool overlaps_with(std::string_view name, int32_t first1, int32_t last1) const {
        return name == seq && last1 >= start1 && end1 >= first1;
    }

    std::string seq;
    int32_t start1 = 0;
    int32_t end1 = 0;  // inclusive
};

/// Replaces `intervals` with those on the lines of the file `interval_list`, followed by those in
/// the comma-separated `interval_string`. Either may be empty. A file that cannot be opened is
/// passed over; one that is damaged or holds no text is fatal.
void parse_intervals(std::vector<GenomeInterval>& intervals, const std::string& interval_list,
                     const std::string& interval_string);

}  // namespace tessary
