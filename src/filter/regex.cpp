#include "filter/regex.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/utils.h"

namespace tessary {
namespace {

// The C library unrolls counted repeats, recurses on groups, copies what follows an anchor and
// tries every split of the text for a back-reference, all without a limit of its own. So each
// element is given a cost, and a pattern a budget that a hand-written one rarely nears.
constexpr double kBudget = 20000;
constexpr double kCharacterCost = 1, kOperatorCost = 40, kAnchorCost = 200, kWordEdgeCost = 2000,
                 kBackReferenceCost = 4000;

struct Cost {
    double total = 0;
    bool refers_back = false;

    void operator+=(const Cost& other) {
        total += other.total;
        refers_back |= other.refers_back;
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

Cost cost_of(std::string_view element) {
    if (element == "^" || element == "$") return {kAnchorCost};
    if (element.size() == 1) return {kCharacterCost};
    if (element[1] >= '1' && element[1] <= '9') return {kBackReferenceCost, true};
    if (element.find_first_of("bB<>`'") == 1) return {kWordEdgeCost};
    return {element == "\\|" ? kOperatorCost : kCharacterCost};
}

Cost repeated(Cost cost, double copies, bool without_end) {
    // A back-reference may match nothing, and the matcher would repeat that for ever.
    if (without_end && cost.refers_back) return {kBudget};
    return {(cost.total + kOperatorCost) * std::max(copies, 1.0), cost.refers_back};
}

/// Removes the "m,n\}" of a counted repeat and applies it.
Cost counted(Cost cost, std::string_view& rest) {
    const std::string_view counts = rest.substr(0, rest.find("\\}"));
    rest.remove_prefix(std::min(counts.size() + 2, rest.size()));
    const bool without_end = counts.ends_with(',');
    const std::string_view largest =
        without_end ? counts.substr(0, counts.size() - 1) : counts.substr(counts.find(',') + 1);
    const double copies = largest.empty() ? 0 : parse_number<unsigned>(largest).value_or(kBudget);
    return repeated(cost, copies + without_end, without_end);
}

bool within_budget(std::string_view rest) {
    std::vector<Cost> enclosing;  // what precedes each open group
    Cost group, last;             // the innermost group up to its last element, and that element
    while (!rest.empty()) {
        const std::string_view element = take_element(rest);
        if (element == "*" || element == "\\?" || element == "\\+") {
            last = repeated(last, element == "\\+" ? 2 : 1, element != "\\?");
        } else if (element == "\\{") {
            last = counted(last, rest);
        } else {
            group += std::exchange(last, {});
            if (element == "\\(") {
                enclosing.push_back(std::exchange(group, {kOperatorCost}));
            } else if (element == "\\)" && !enclosing.empty()) {
                last = std::exchange(group, enclosing.back());
                enclosing.pop_back();
            } else {
                last = cost_of(element);
            }
        }
    }
    return enclosing.empty() && group.total + last.total < kBudget;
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
