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

uint32_t str_hash(std::string_view text, uint32_t seed) {
    uint32_t hash = seed;
    for (const char c : text) hash = hash * 101 + static_cast<uint32_t>(static_cast<int8_t>(c));
    return hash;
}

void split(std::vector<std::string>& out, std::string_view delims, std::string_view text,
           uint32_t limit, bool clear, bool keep) {
    if (clear) out.clear();
    if (!keep) return;
    for (uint32_t tokens = 0; !text.empty();) {
        const size_t end = tokens < limit - 1 ? text.find_first_of(delims) : std::string_view::npos;
        if (end > 0) {
            out.emplace_back(text.substr(0, end));
            ++tokens;
        }
        text.remove_prefix(std::min(end, text.size() - 1) + 1);
    }
}

bool append_cwd(std::string& path) {
    char directory[1024];
    if (path.empty() || path.front() == '/' || !getcwd(directory, sizeof directory)) return false;
    path = directory + ("/" + path);
    return true;
}

}  // namespace tessary
