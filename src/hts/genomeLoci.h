// Genomic intervals, and an ordered set of them with a current position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

namespace tessary {

/// The largest position. As the end of an interval it means "to the end of the contig".
constexpr int32_t kMaxPosition = std::numeric_limits<int32_t>::max();

/// The position that is nearest to a number which may not fit one.
constexpr int32_t clamp_position(int64_t number) {
    return static_cast<int32_t>(std::clamp<int64_t>(number, -kMaxPosition, kMaxPosition));
}

/// The decimal number that begins a contig name, cut to 32 bits; 0 when there is none.
int32_t leading_number(const std::string& contig);

/// The order of contigs: names that begin with a positive number come first, by that number
/// (2 before 10); all else is decided byte-wise (2L before 2R, chr10 before chr2).
bool contig_precedes(const std::string& a, const std::string& b);

/// "chrom:beg1-end0", the form in which an index is queried.
std::string region_text(const std::string& chrom, int32_t beg1, int32_t end0);

/// One interval. Both ends are 1-based and inclusive.
struct genomeLocus {
    genomeLocus(std::string contig, int32_t first1, int32_t last1);

    /// Parses "chrom:beg-end". Without an end, or with end 0, the locus runs to `kMaxPosition`.
    /// A text without ':', or with anything but digits and one '-' after it, is fatal.
    explicit genomeLocus(std::string text);

    /// By contig, then start, then end.
    bool operator<(const genomeLocus& other) const;

    bool contains1(const char* chr, int32_t pos1) const { return overlaps(chr, pos1, pos1); }
    bool overlaps(const char* chr, int64_t first1, int64_t last1) const {
        return beg1 <= last1 && first1 <= end0 && chrom == chr;
    }
    bool overlaps(const genomeLocus& other) const {
        return overlaps(other.chrom.c_str(), other.beg1, other.end0);
    }

    /// The positions shared with a locus that overlaps this one.
    genomeLocus intersection(const genomeLocus& other) const {
        return {chrom, std::max(beg1, other.beg1), std::min(end0, other.end0)};
    }

    int64_t length() const { return int64_t{end0} - beg1 + 1; }

    /// `region` for a message: without the white space at its end, such as a '\r'.
    std::string_view shown() const;

    std::string chrom;
    int32_t beg1 = 0;
    int32_t end0 = kMaxPosition;
    std::string region;  // the text at construction; a merge does not rewrite it
};

/// An ordered set of loci. `it` is the current locus, or `loci.end()` when there is none.
class genomeLoci {
public:
    genomeLoci() = default;
    genomeLoci(const genomeLoci& other) { *this = other; }
    genomeLoci& operator=(const genomeLoci& other);

    /// Inserts a locus unless it is there already, and makes it the current one.
    void add(const std::string& chrom, int32_t beg1, int32_t end0) { add({chrom, beg1, end0}); }
    void add(const genomeLocus& locus);

    /// Merges the loci that share a position. After a merge there is no current locus.
    void resolveOverlaps();

    /// Makes the locus that contains the position current, or the first locus when none does, and
    /// reports its steps in notices. A null `chr` means the contig of the current locus. While
    /// overlaps are unresolved it can miss a position that only an earlier, longer locus contains.
    bool moveTo(const char* chr, int32_t pos1);

    /// Whether any locus shares a position with the interval.
    bool overlaps(const char* chr, int32_t beg1, int32_t end1) const;

    bool empty() const { return loci.empty(); }
    bool has_current() const { return it != loci.end(); }
    void rewind() { it = loci.begin(); }

    /// Steps to the next locus and tells whether there is one.
    bool advance() { return has_current() && ++it != loci.end(); }

    std::set<std::string> chrom_names;
    std::set<genomeLocus> loci;
    std::set<genomeLocus>::const_iterator it = loci.end();
    bool overlaps_resolved = false;
    int64_t max_length = 0;  // of the longest locus
};

}  // namespace tessary
