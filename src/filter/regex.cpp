#include "filter/regex.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/utils.h"

namespace tessary {
namespace {

// The C library unrolls counted repeats, recurses on groups, copies whatever may directly follow an
// anchor, follows every way of matching nothing and tries every split of the text for a
// back-reference, all without a limit of its own. So each element is given a cost, and a pattern a
// budget: enough for a few thousand alternatives.
constexpr double kBudget = 100000;
constexpr double kCharacterCost = 1, kOperatorCost = 20, kOptionalCopyCost = 40,
                 kRigidReferenceCost = 400, kEmptyChoiceCost = 1000, kEmptyRepeatCost = 15000,
                 kReferenceCost = 20000;
constexpr int kWithoutEnd = -1;

/// A part of a pattern; by default the empty one.
struct Piece {
    double cost = 0;
    double opening = 0;  // the share of `cost` that lies before the first character
    double anchors = 0;  // after the last character, each counted with its copies
    bool may_be_empty = true;
    bool is_rigid = true;  // matches in one way only, and has no group that matches nothing
    bool refers_back = false;

    static Piece text(double cost) {
        return {.cost = cost, .opening = cost, .may_be_empty = false};
    }
    static Piece anchor(double count) {
        return {.cost = count * kOperatorCost, .opening = count * kOperatorCost, .anchors = count};
    }

    Piece then(const Piece& next) const {
        const double copied = anchors * next.opening;
        return {.cost = cost + next.cost + copied,
                .opening = opening + (may_be_empty ? next.opening + copied : 0),
                .anchors = next.anchors + (next.may_be_empty ? anchors * (1 + next.anchors) : 0),
                .may_be_empty = may_be_empty && next.may_be_empty,
                .is_rigid = is_rigid && next.is_rigid,
                .refers_back = refers_back || next.refers_back};
    }

    Piece or_else(const Piece& other) const {
        const double choice = may_be_empty && other.may_be_empty ? kEmptyChoiceCost : kOperatorCost;
        return {.cost = cost + other.cost + choice,
                .opening = opening + other.opening + kOperatorCost,
                .anchors = anchors + other.anchors,
                .may_be_empty = may_be_empty || other.may_be_empty,
                .is_rigid = false,
                .refers_back = refers_back || other.refers_back};
    }

    Piece grouped() const {
        Piece group = *this;
        group.cost += 2 * kOperatorCost;
        group.opening += 2 * kOperatorCost;
        group.is_rigid &= !may_be_empty;
        return group;
    }

    Piece repeated(int least, int most) const {
        if (most == kWithoutEnd && refers_back) return {kBudget};
        Piece copy = *this;
        if (may_be_empty) copy.cost += kEmptyRepeatCost;
        Piece optional = copy.or_else({});
        if (most != kWithoutEnd) optional.cost += kOptionalCopyCost;

        // A loop leads back to its own beginning, for which a second optional copy stands.
        const int copies = most == kWithoutEnd ? least + 2 : std::max(most, 1);
        Piece whole;
        for (int i = 0; i < copies && whole.cost < kBudget; ++i)
            whole = whole.then(i < least ? copy : optional);
        return whole;
    }
};

/// A group, or the whole pattern, as far as it has been read.
struct Group {
    std::optional<Piece> earlier_branches;
    Piece before_last;
    Piece last;  // what a repeat would apply to

    void add(const Piece& piece) { before_last = before_last.then(std::exchange(last, piece)); }
    Piece branch() const { return before_last.then(last); }
    Piece whole() const {
        return earlier_branches ? earlier_branches->or_else(branch()) : branch();
    }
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

/// After a rigid beginning a back-reference can stand for only one text, as in \(.\)\1\{9,\}.
Piece piece_of(std::string_view element, bool after_rigid_beginning) {
    if (element == "^" || element == "$" || element.find_first_of("<>`'") == 1)
        return Piece::anchor(1);
    if (element.find_first_of("bB") == 1) return Piece::anchor(2);  // one for each side of a word
    if (element.find_first_of("123456789") != 1) return Piece::text(kCharacterCost);
    if (after_rigid_beginning) return Piece::text(kRigidReferenceCost);
    return {.cost = kReferenceCost, .opening = kOperatorCost, .refers_back = true};
}

/// Removes the "m,n\}" of a counted repeat and applies it.
Piece counted(const Piece& piece, std::string_view& rest) {
    const std::string_view counts = rest.substr(0, rest.find("\\}"));
    rest.remove_prefix(std::min(counts.size() + 2, rest.size()));
    const auto number = [](std::string_view digits) {
        return digits.empty() ? 0 : parse_number<uint16_t>(digits).value_or(UINT16_MAX);
    };
    const int least = number(counts.substr(0, counts.find(',')));
    const int most = number(counts.substr(counts.find(',') + 1));
    return piece.repeated(least, counts.ends_with(',') ? kWithoutEnd : most);
}

bool within_budget(std::string_view rest) {
    std::vector<Group> open(1);
    while (!rest.empty()) {
        Group& group = open.back();
        const std::string_view element = take_element(rest);
        if (element == "*" || element == "\\?" || element == "\\+") {
            const int least = element == "\\+" ? 1 : 0;
            group.last = group.last.repeated(least, element == "\\?" ? 1 : kWithoutEnd);
        } else if (element == "\\{") {
            group.last = counted(group.last, rest);
        } else if (element == "\\|") {
            group = {group.whole(), {}, {}};
        } else if (element == "\\(") {
            open.emplace_back();
        } else if (element == "\\)" && open.size() > 1) {
            const Piece closed = group.whole().grouped();
            open.pop_back();
            open.back().add(closed);
        } else {
            group.add(piece_of(element, open.size() == 1 && group.branch().is_rigid));
        }
        if (open.back().whole().cost >= kBudget) return false;
    }
    return open.size() == 1;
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
