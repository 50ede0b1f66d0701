/*
 * Parses and orders genomic intervals, and searches an ordered set of them. The set is sorted by
 * contig, start and end, and both `moveTo` and `overlaps` depend on that order: they jump close to
 * a position with `lower_bound` and then look at neighbours. `add` clears `overlaps_resolved` and
 * `resolveOverlaps` sets it; `overlaps` reads this flag to decide how far back its search must
 * begin. Adding, merging and moving all change the shared current locus `it`.
 */
#include "hts/genomeLoci.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>

#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

int32_t position_at(const std::string& text, size_t offset) {
    // Reading stops at the first character that is no digit, so in "100-200" offset 0 gives 100.
    // Text without a number gives 0.
    return clamp_position(std::strtoll(text.c_str() + offset, nullptr, 10));
}

/// Whether the positions of a region hold digits and at most one '-', as "100-200" does.
bool are_plain_positions(std::string_view text) {
    return text.find_first_not_of("0123456789-") == std::string_view::npos &&
           std::ranges::count(text, '-') <= 1;
}

bool contains_with_notices(const genomeLocus& locus, const char* chr, int32_t pos1) {
    notice("contains1 called pos1 = %d", pos1);
    notice("chr=%s", or_null(chr));
    return locus.contains1(chr ? chr : locus.chrom.c_str(), pos1);
}

}  // namespace

int32_t leading_number(const std::string& contig) {
    int32_t number = 0;
    str2int32(contig, number);
    return number;
}

bool contig_precedes(const std::string& a, const std::string& b) {
    const auto rank = [](const std::string& name) -> int64_t {
        const int32_t number = leading_number(name);
        return number > 0 ? number : std::numeric_limits<int64_t>::max();
    };
    // Names without a positive number share a rank above any 32-bit number and so come last. Equal
    // ranks fall back to the bytes, so two different names never compare as equal and the set
    // cannot take one contig for another.
    const int64_t rank_a = rank(a), rank_b = rank(b);
    return rank_a != rank_b ? rank_a < rank_b : a < b;
}

std::string region_text(const std::string& chrom, int32_t beg1, int32_t end0) {
    std::string text;
    append(text, chrom, ':', beg1, '-', end0);
    return text;
}

// `region` is built from the members, not from the moved-from argument. This relies on `chrom`,
// `beg1` and `end0` being declared before `region`.
genomeLocus::genomeLocus(std::string contig, int32_t first1, int32_t last1)
    : chrom(std::move(contig)), beg1(first1), end0(last1), region(region_text(chrom, beg1, end0)) {}

genomeLocus::genomeLocus(std::string text) : region(std::move(text)) {
    const size_t colon = region.find(':');
    const std::string shown_text(shown());
    const auto n_colons = std::ranges::count(shown_text, ':');
    if (n_colons > 1)
        error(
            "Cannot parse %s in genomeLocus::genomeLocus(): a region is contig:start-end, and this "
            "one holds %d ':'. The first ':' ends the contig, so a contig whose name holds ':' "
            "cannot be given as a region",
            shown_text.c_str(), static_cast<int>(n_colons));
    // The positions are read up to the first character that is no digit, so the commas of
    // 1,000,000 would otherwise quietly make a region of other, fewer positions.
    if (colon == std::string::npos ||
        !are_plain_positions(without_trailing_space(std::string_view(region).substr(colon + 1))))
        error(
            "Cannot parse %s in genomeLocus::genomeLocus(): a region is contig:start-end, with "
            "positions in digits alone (no thousands separators)",
            shown_text.c_str());
    chrom = region.substr(0, colon);
    beg1 = position_at(region, colon + 1);

    // The search starts at the colon, so a '-' in the contig name is passed over: "HLA-A:100-200"
    // still ends at 200. "chr1:500" and "chr1:500-" both give end 0, which becomes `kMaxPosition`.
    const size_t dash = region.find('-', colon);
    const int32_t end = dash == std::string::npos ? 0 : position_at(region, dash + 1);
    end0 = end == 0 ? kMaxPosition : end;
}

std::string_view genomeLocus::shown() const { return without_trailing_space(region); }

bool genomeLocus::operator<(const genomeLocus& other) const {
    if (chrom != other.chrom) return contig_precedes(chrom, other.chrom);
    return std::tie(beg1, end0) < std::tie(other.beg1, other.end0);
}

genomeLoci& genomeLoci::operator=(const genomeLoci& other) {
    if (this == &other) return *this;
    chrom_names = other.chrom_names;
    loci = other.loci;
    // An iterator belongs to its own set, so the current locus is looked up again in the copy
    // instead of being copied.
    it = other.has_current() ? loci.find(*other.it) : loci.end();
    overlaps_resolved = other.overlaps_resolved;
    max_length = other.max_length;
    return *this;
}

void genomeLoci::add(const genomeLocus& locus) {
    overlaps_resolved = false;
    max_length = std::max(max_length, locus.length());
    // For a duplicate, `insert` returns the locus already there, which becomes current just as a
    // new one would.
    it = loci.insert(locus).first;
    chrom_names.insert(locus.chrom);
}

void genomeLoci::resolveOverlaps() {
    if (overlaps_resolved) return;
    // Sorted starts make it enough to compare neighbours: if the next locus does not overlap, no
    // later one on the contig can. The merged locus is tested again, so 1-100, 50-200 and 150-300
    // become 1-200 and then 1-300. Loci that merely touch, such as 1-100 and 101-200, stay apart.
    for (auto a = loci.begin(); a != loci.end();) {
        const auto b = std::next(a);
        if (b == loci.end() || !a->overlaps(*b)) {
            a = b;
            continue;
        }
        genomeLocus merged = *a;
        merged.end0 = std::max(a->end0, b->end0);
        max_length = std::max(max_length, merged.length());
        // Elements of a set cannot be changed in place, so the pair is erased and the merged locus
        // inserted. `it` might point at one of the two and has to be let go first.
        it = loci.end();
        loci.erase(a, std::next(b));
        a = loci.insert(std::move(merged)).first;
    }
    overlaps_resolved = true;
}

bool genomeLoci::moveTo(const char* chr, int32_t pos1) {
    notice("[%s:%d %s] (%s, %d)", TESSARY_HERE, "bool genomeLoci::moveTo(const char*, int32_t)",
           chr ? chr : "NULL", pos1);
    if (has_current()) {
        if (contains_with_notices(*it, chr, pos1)) return true;
        if (!chr) chr = it->chrom.c_str();
    }
    if (loci.empty() || !chr) return false;

    // This finds the first locus that starts after `pos1`, or at it. One that started earlier can
    // only lie before, hence the step back below: with 1-100 and 201-300, position 250 lands on
    // the end and the step back reaches 201-300.
    it = loci.lower_bound({chr, pos1, pos1});
    if (it == loci.begin()) {
        notice("beg");
        return contains_with_notices(*it, chr, pos1);
    }
    notice("%s", has_current() ? "mid" : "end");
    if (has_current() && contains_with_notices(*it, chr, pos1)) return true;
    if (contains_with_notices(*--it, chr, pos1)) return true;
    rewind();
    return false;
}

bool genomeLoci::overlaps(const char* chr, int32_t beg1, int32_t end1) const {
    // Unmerged loci may hide behind one another, but none starts more than `max_length` earlier.
    const int32_t start1 = overlaps_resolved ? beg1 : clamp_position(beg1 - max_length);
    auto locus = loci.lower_bound({chr, start1, start1});
    // Merged loci are disjoint, so only the direct predecessor can start before `beg1` and still
    // reach it.
    if (locus != loci.begin() && std::prev(locus)->chrom == chr) --locus;
    for (; locus != loci.end() && locus->chrom == chr && locus->beg1 <= end1; ++locus)
        if (locus->end0 >= beg1) return true;
    return false;
}

}  // namespace tessary
