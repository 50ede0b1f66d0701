// Small functions on texts and numbers.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

/// The number that the whole of `text` spells; nothing for any other text or when it does not fit.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

inline void append_piece(std::string& text, std::string_view piece) { text += piece; }
inline void append_piece(std::string& text, char piece) { text += piece; }
template <std::integral Integer>
void append_piece(std::string& text, Integer piece) {
    char digits[std::numeric_limits<Integer>::digits10 + 2];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, piece).ptr - digits);
}

/// Appends texts, characters and integers: for rows that are written too often for printf.
template <class... Pieces>
void append(std::string& text, const Pieces&... pieces) {
    (append_piece(text, pieces), ...);
}

/// "a, b, c": the names of the first `shown` of `count` things, where `name_of(i)` gives name i.
/// Messages show so much of a file to tell how it spells its names.
template <class NameOf>
std::string first_names(int64_t count, int64_t shown, NameOf name_of) {
    std::string names;
    for (int64_t i = 0; i < count && i < shown; ++i) {
        if (i > 0) names += ", ";
        names += name_of(i);
    }
    return names;
}

/// "a, b, c and 22 more", or "none": `first_names`, and how many it leaves out.
template <class NameOf>
std::string first_names_and_more(int64_t count, int64_t shown, NameOf name_of) {
    if (count <= 0) return "none";
    std::string names = first_names(count, shown, name_of);
    if (count > shown) names += " and " + std::to_string(count - shown) + " more";
    return names;
}

/// "" for a count of one, "s" for any other: "%d droplet%s" reads right for every count.
inline const char* plural_s(int64_t count) { return count == 1 ? "" : "s"; }

/// One droplet filter of a run: the option as typed, the least it asks, the most that any droplet
/// had of what it counts, and the name of that (such as "NUM.READ" or "reads").
struct DropletFilterReach {
    std::string_view option;
    int64_t minimum;
    int64_t highest;
    std::string_view counted;
};

/// Why filters that together kept none of `droplets` droplets did so: the first filter that asks
/// more than any droplet has, with that highest value, or, where each alone keeps some droplet,
/// all of them together. Filters whose minimum is 0 or below are passed over. The text ends in
/// a number, so that a caller can add the file in parentheses.
std::string why_no_droplet_kept(int64_t droplets, const std::vector<DropletFilterReach>& filters);

/// A text without the white space at its end: a region read from a file with CRLF line ends keeps
/// its '\r', which a message must not echo.
inline std::string_view without_trailing_space(std::string_view text) {
    return text.substr(0, text.find_last_not_of(" \t\n\v\f\r") + 1);
}

/// Each stores the decimal number that begins `text`, cut to 32 bits, and tells if there is one.
bool str2int32(const std::string& text, int32_t& out);
bool str2uint32(const std::string& text, uint32_t& out);

/// h = h * 101 + c over the signed bytes. It decides the chunk file of a barcode, so stored dumps
/// rely on its exact values.
uint32_t str_hash(std::string_view text, uint32_t seed = 0);

/// Appends the non-empty tokens between the characters of `delims` to `out`, which `clear` empties
/// first. Token number `limit` takes the rest of the text (0: no limit). Without `keep` no token
/// is stored.
void split(std::vector<std::string>& out, std::string_view delims, std::string_view text,
           uint32_t limit = std::numeric_limits<uint32_t>::max(), bool clear = true,
           bool keep = true);

/// Puts the current directory before a relative path; tells whether it changed the path.
bool append_cwd(std::string& path);

}  // namespace tessary
