// What stands between the brackets of INFO/AF[0] or FMT/AD[0-2:*]: which values of a tag are read,
// and of which samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

/// A single index, or a list of indexes and ranges. They differ even where they name the same
/// positions: a tag with one value answers every single index, but not every list.
struct IndexList {
    static constexpr int32_t kUseList = -2;
    static constexpr size_t kOpenEnd = SIZE_MAX;

    struct Range {
        size_t first, last;  // both included
    };

    int32_t subfield = 0;               // the single index, or kUseList
    std::vector<Range> ranges{{0, 0}};  // ascending, without overlaps

    static IndexList all() { return {kUseList, {{0, kOpenEnd}}}; }

    bool is_single() const { return subfield != kUseList; }
    bool contains(size_t index) const {
        return std::ranges::any_of(ranges, [=](const Range& range) {
            return range.first <= index && index <= range.last;
        });
    }

    /// The number of positions in the list; 0 when it has an open end.
    size_t idxs_selected() const;

    /// The largest index that is written out.
    size_t highest() const;
};

/// Reads "", "*", "3" or a list such as "0,2-4,7-"; nothing for any other text.
std::optional<IndexList> parse_idxs(std::string_view text);

struct filter_t;
struct token_t;

/// Sets `idxs` of a tag operand from its subscript, and `usmpl` if `line_type` says FORMAT. A
/// subscript that does not fit the tag or the header's samples is fatal.
void parse_tag_idx(const filter_t& filter, const std::string& subscript, token_t& token);

}  // namespace tessary
