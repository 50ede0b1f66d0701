/*
 * Turns the text between a tag's brackets into the values and samples to read. parse_tag_idx looks
 * at the form of the subscript and the tag's line type, then lets SubscriptParser fill `idxs` and,
 * for FORMAT tags, `usmpl`. Both the value part and the sample part go through parse_idxs, which
 * splits at commas, reads each item as a range and merges the ranges. `usmpl` must already have
 * one entry per header sample, because its size is the limit for sample indexes.
 */
#include "filter/subscripts.h"

#include <unistd.h>

#include "filter/list_file.h"
#include "filter/token.h"
#include "filter/tokenizer.h"
#include "framework/Error.h"
#include "framework/utils.h"

namespace tessary {
namespace {

using Range = IndexList::Range;

/// As many as a record can have alleles. Each sample gets room for every listed value.
constexpr size_t kMaxValueIndex = 65535;

// A minus sign is refused because indexes become unsigned later, and because -2 would be mistaken
// for `kUseList`.
std::optional<int32_t> parse_index(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
    skip_word(text, "+");
    return text.starts_with('-') ? std::nullopt : parse_number<int32_t>(text);
}

/// Reads "3", "3-5" or "3-".
std::optional<Range> parse_range(std::string_view text) {
    const size_t dash = text.find('-');
    const std::optional<int32_t> first = parse_index(text.substr(0, dash));
    if (!first) return std::nullopt;
    if (dash == text.size() - 1) return Range{static_cast<size_t>(*first), IndexList::kOpenEnd};
    // Without a dash the same text is read again as the end, so "3" becomes the range 3 to 3. A
    // descending range such as "5-3" is refused.
    const std::optional<int32_t> last =
        parse_index(dash == std::string_view::npos ? text : text.substr(dash + 1));
    if (!last || *last < *first) return std::nullopt;
    return Range{static_cast<size_t>(*first), static_cast<size_t>(*last)};
}

// Sorting by start and joining overlaps turns "2-5,0,4-8" into 0-0 and 2-8. An open range absorbs
// all that start after it, so it ends up last; idxs_selected and highest rely on that and look at
// the last range alone.
std::vector<Range> merged(std::vector<Range> ranges) {
    std::ranges::sort(ranges, {}, &Range::first);
    std::vector<Range> result;
    for (const Range& range : ranges) {
        if (result.empty() || result.back().last < range.first)
            result.push_back(range);
        else
            result.back().last = std::max(result.back().last, range.last);
    }
    return result;
}

bool means_all(std::string_view text) { return text.empty() || text == "*"; }

/// Applies one subscript to one operand.
struct SubscriptParser {
    const filter_t& filter;
    const std::string& subscript;
    token_t& token;

    IndexList parse(std::string_view text) const {
        const std::optional<IndexList> list = parse_idxs(text);
        if (!list) filter.fail("Could not parse the index: %s", subscript.c_str());
        return *list;
    }

    void select_values(std::string_view text) const {
        token.idxs = parse(text);
        // For an open range this tests its start: "70000-" is refused, but "7-" is accepted.
        if (token.idxs.highest() > kMaxValueIndex)
            filter.fail("The value index is too large: %s", subscript.c_str());
    }

    void select_samples(std::string_view text) const {
        const IndexList samples = parse(text);
        // "*" and the empty text are exempt, as their highest index of 0 would otherwise be
        // refused when the header has no samples.
        if (!means_all(text) && samples.highest() >= token.nsamples())
            filter.fail("The sample index is too large: %s", subscript.c_str());
        for (size_t i = 0; i < token.nsamples(); ++i) token.usmpl[i] = samples.contains(i);
    }

    void select_listed_samples() const {
        const std::string_view text = std::string_view(subscript).substr(1);
        std::string path = expand_path(text);
        token.idxs = IndexList::all();
        // A colon begins the value indexes, unless it is part of the file's name.
        const size_t colon = text.rfind(':');
        // The whole text is tried as a file name first. For "@list:0", if no readable file
        // "list:0" exists, the file is "list" and the value index is 0.
        if (colon != std::string_view::npos && access(path.c_str(), R_OK) != 0) {
            select_values(text.substr(colon + 1));
            path = expand_path(text.substr(0, colon));
        }

        std::ranges::fill(token.usmpl, 0);
        for (const std::string& name : read_list_file(path)) {
            const int sample = bcf_hdr_id2int(filter.hdr, BCF_DT_SAMPLE, name.c_str());
            if (sample < 0) error("No such sample in the VCF: \"%s\"\n", name.c_str());
            token.usmpl[sample] = 1;
        }
    }

    /// Without a colon the list names samples, so the tag must leave no choice of values.
    void select_samples_only() const {
        select_samples(subscript);
        // For a tag with one value per sample, `idxs` is left as it was, which by default is index
        // 0.
        if (means_all(subscript))
            token.idxs = IndexList::all();
        else if (bcf_hdr_idinfo_exists(filter.hdr, BCF_HL_FMT, token.hdr_id) &&
                 bcf_hdr_id2number(filter.hdr, BCF_HL_FMT, token.hdr_id) != 1)
            error("The FORMAT tag %s can have multiple subfields, run as %s[sample:subfield]\n",
                  token.field_name.c_str(), token.field_name.c_str());
    }
};

}  // namespace

// "0,2-4" gives 1 + 3 = 4. The list must not be empty, which parse_idxs ensures by refusing a text
// without ranges.
size_t IndexList::idxs_selected() const {
    if (ranges.back().last == kOpenEnd) return 0;
    size_t count = 0;
    for (const Range& range : ranges) count += range.last - range.first + 1;
    return count;
}

size_t IndexList::highest() const {
    return ranges.back().last == kOpenEnd ? ranges.back().first : ranges.back().last;
}

std::optional<IndexList> parse_idxs(std::string_view text) {
    if (means_all(text)) return IndexList::all();
    // Read before the trailing comma is dropped, so that "3," stays a list while "3" is a single
    // index. This relies on parse_number refusing trailing characters.
    const int32_t subfield = parse_index(text).value_or(IndexList::kUseList);
    if (text.ends_with(',')) text.remove_suffix(1);

    std::vector<Range> ranges;
    const bool malformed = any_item(text, [&](std::string_view item) {
        const std::optional<Range> range = parse_range(item);
        if (range) ranges.push_back(*range);
        return !range;
    });
    // A lone "," leaves no item to test, so it is not reported as malformed and only the empty
    // list reveals it.
    if (malformed || ranges.empty()) return std::nullopt;
    return IndexList{subfield, merged(ranges)};
}

void parse_tag_idx(const filter_t& filter, const std::string& subscript, token_t& token) {
    const SubscriptParser parser{filter, subscript, token};
    const bool is_format = token.line_type == BCF_HL_FMT;
    // The @ is tested before the colon because a file name may contain colons. INFO tags have no
    // samples, so both forms are fatal for them.
    if (subscript.starts_with('@')) {
        if (!is_format)
            error("Could not parse \"%s\". (Not a FORMAT tag yet a sample list provided.)\n",
                  subscript.c_str());
        parser.select_listed_samples();
    } else if (const size_t colon = subscript.rfind(':'); colon != std::string::npos) {
        if (!is_format)
            error(
                "Could not parse the index \"%s\". (Not a FORMAT tag yet sample index implied.)\n",
                subscript.c_str());
        parser.select_values(subscript.substr(colon + 1));
        parser.select_samples(subscript.substr(0, colon));
    } else if (is_format) {
        parser.select_samples_only();
    } else {
        parser.select_values(subscript);
    }
}

}  // namespace tessary
