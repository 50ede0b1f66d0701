#include "filter/regex.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/utils.h"

namespace tessary {
namespace {

// The C library unrolls counted repeats, recurses on groups, follows every way of matching nothing
// and tries every split of the text for a back-reference, all without a limit of its own. So each
// element is given a cost, and a pattern a budget that a hand-written one rarely nears.
constexpr double kBudget = 20000;
constexpr double kCharacterCost = 1, kOperatorCost = 40, kAnchorCost = 200, kWordEdgeCost = 2000,
                 kEmptyRepeatCost = 3000, kBackReferenceCost = 4000;

/// A part of a pattern.
struct Piece {
    double cost = 0;
    bool may_be_empty = true;
    bool refers_back = false;

    Piece then(const Piece& next) const {
        return {cost + next.cost, may_be_empty && next.may_be_empty,
                refers_back || next.refers_back};
    }
    Piece or_else(const Piece& other) const {
        return {cost + other.cost + kOperatorCost, may_be_empty || other.may_be_empty,
                refers_back || other.refers_back};
    }
    Piece repeated(bool optional, double copies, bool without_end) const {
        // A back-reference may match nothing, and the matcher would repeat that for ever.
        if (without_end && refers_back) return {kBudget};
        const double each = cost + (may_be_empty ? kEmptyRepeatCost : kOperatorCost);
        return {each * std::max(copies + without_end, 1.0), may_be_empty || optional, refers_back};
    }
};

/// A group, or the whole pattern, as far as it has been read.
struct Group {
    Piece earlier_branches{.may_be_empty = false};
    Piece branch;  // up to `last`
    Piece last;    // what a repeat would apply to

    void add(const Piece& piece) { branch = branch.then(std::exchange(last, piece)); }
    Piece whole() const { return earlier_branches.or_else(branch.then(last)); }
};

/// Removes the rest of a bracket expression, in which operators are plain characters.
void skip_bracket(std::string_view& rest) {
    size_t at = rest.starts_with('^') ? 1 : 0;
    for (const size_t first = at; at < rest.size() && (rest[at] != ']' || at == first); ++at) {
        const std::string_view pair = rest.substr(at, 2);
        if (pair == "[:" || pair == "[." || pair == "[=")
            at = std::min(rest.find(std::string{pair[1], ']'}, at + 2), rest.size()) + 1;
    }
    rest.remove_prefix(std::min(at + 1, rest.size()));
}

/// Removes one character, escape or bracket expression, and returns how it begins.
std::string_view take_element(std::string_view& rest) {
    const std::string_view element = rest.substr(0, rest.starts_with('\\') ? 2 : 1);
    rest.remove_prefix(element.size());
    if (element == "[") skip_bracket(rest);
    return element;
}

Piece piece_of(std::string_view element) {
    if (element == "^" || element == "$") return {kAnchorCost};
    if (element.find_first_of("bB<>`'") == 1) return {kWordEdgeCost};
    if (element.find_first_of("123456789") == 1) return {kBackReferenceCost, true, true};
    return {kCharacterCost, false};
}

/// Removes the "m,n\}" of a counted repeat and applies it.
Piece counted(const Piece& piece, std::string_view& rest) {
    const std::string_view counts = rest.substr(0, rest.find("\\}"));
    rest.remove_prefix(std::min(counts.size() + 2, rest.size()));
    const auto number = [](std::string_view digits) {
        return digits.empty() ? 0 : parse_number<double>(digits).value_or(kBudget);
    };
    const double least = number(counts.substr(0, counts.find(',')));
    const double most = number(counts.substr(counts.find(',') + 1));
    return piece.repeated(least == 0, std::max(least, most), counts.ends_with(','));
}

bool within_budget(std::string_view rest) {
    std::vector<Group> open(1);
    while (!rest.empty()) {
        Group& group = open.back();
        const std::string_view element = take_element(rest);
        if (element == "*" || element == "\\?" || element == "\\+") {
            const bool optional = element != "\\+";
            group.last = group.last.repeated(optional, optional ? 0 : 1, element != "\\?");
        } else if (element == "\\{") {
            group.last = counted(group.last, rest);
        } else if (element == "\\|") {
            group = {group.whole(), {}, {}};
        } else if (element == "\\(") {
            open.emplace_back();
        } else if (element == "\\)" && open.size() > 1) {
            const Piece closed = group.whole();
            open.pop_back();
            open.back().add(closed);
        } else {
            group.add(piece_of(element));
        }
    }
    return open.size() == 1 && open.back().whole().cost < kBudget;
}

}  // namespace

std::optional<Regex> Regex::compile(const std::string& pattern, bool ignore_case) {
    auto compiled = std::make_unique<regex_t>();
    const int flags = REG_NOSUB | (ignore_case ? REG_ICASE : 0);
    if (!within_budget(pattern) || regcomp(compiled.get(), pattern.c_str(), flags) != 0)
        return std::nullopt;
    Regex regex;
    regex.compiled_.reset(compiled.release());
    return regex;
}

bool Regex::found_in(const std::string& text) const {
    return regexec(compiled_.get(), text.c_str(), 0, nullptr, 0) == 0;
}

void Regex::Release::operator()(regex_t* compiled) const noexcept {
    regfree(compiled);
    std::default_delete<regex_t>()(compiled);
}

}  // namespace tessary
