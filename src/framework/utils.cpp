/*
 * Helpers for parsing, splitting and hashing texts, for completing relative paths, and for wording
 * the message when droplet filters leave nothing.
 */
#include "framework/utils.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tessary {

bool str2int32(const std::string& text, int32_t& out) {
    char* end = nullptr;
    out = static_cast<int32_t>(std::strtol(text.c_str(), &end, 10));
    return end != text.c_str();
}

bool str2uint32(const std::string& text, uint32_t& out) {
    char* end = nullptr;
    out = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 10));
    return end != text.c_str();
}

std::string why_no_droplet_kept(int64_t droplets, const std::vector<DropletFilterReach>& filters) {
    std::vector<const DropletFilterReach*> active;
    // Pointers into `filters`, in the order given, which is also the order in which the message
    // names them.
    for (const DropletFilterReach& filter : filters)
        if (filter.minimum > 0) active.push_back(&filter);
    std::string text;
    for (const DropletFilterReach* filter : active) {
        // A minimum equal to the highest value still keeps a droplet, so only a larger one
        // explains the result alone: a minimum of 50 with a highest value of 40 does.
        if (filter->minimum <= filter->highest) continue;
        append(text, filter->option, ' ', filter->minimum, " keeps none of the ", droplets,
               " droplet", plural_s(droplets), ": the highest ", filter->counted, " of any is ",
               filter->highest);
        return text;
    }
    const auto option_of = [&](int64_t i) {
        std::string piece;
        append(piece, active[i]->option, ' ', active[i]->minimum);
        return piece;
    };
    const auto highest_of = [&](int64_t i) {
        std::string piece;
        append(piece, active[i]->counted, ' ', active[i]->highest);
        return piece;
    };
    const auto count = static_cast<int64_t>(active.size());
    append(text, first_names(count, count, option_of), " together keep none of the ", droplets,
           " droplet", plural_s(droplets),
           ", though each alone keeps some: the highest of any are ",
           first_names(count, count, highest_of));
    return text;
}

uint32_t str_hash(std::string_view text, uint32_t seed) {
    uint32_t hash = seed;
    // The cast to `int8_t` makes bytes from 0x80 up negative on platforms with unsigned `char`
    // too, and the sum wraps at 32 bits. "ab" with seed 0 gives 97 * 101 + 98 = 9895.
    for (const char c : text) hash = hash * 101 + static_cast<uint32_t>(static_cast<int8_t>(c));
    return hash;
}

void split(std::vector<std::string>& out, std::string_view delims, std::string_view text,
           uint32_t limit, bool clear, bool keep) {
    if (clear) out.clear();
    if (!keep) return;
    for (uint32_t tokens = 0; !text.empty();) {
        // With limit 2, "a,b,c" gives "a" and "b,c". A limit of 0 wraps around to the largest
        // value, so it never stops the splitting.
        const size_t end = tokens < limit - 1 ? text.find_first_of(delims) : std::string_view::npos;
        if (end > 0) {
            out.emplace_back(text.substr(0, end));
            ++tokens;
        }
        // Drops the token and its delimiter. The minimum keeps `npos` from overflowing and the
        // removal within the text.
        text.remove_prefix(std::min(end, text.size() - 1) + 1);
    }
}

bool append_cwd(std::string& path) {
    char directory[1024];
    // A current directory that does not fit the buffer makes `getcwd` fail, and the path stays as
    // it was.
    if (path.empty() || path.front() == '/' || !getcwd(directory, sizeof directory)) return false;
    path = directory + ("/" + path);
    return true;
}

}  // namespace tessary
