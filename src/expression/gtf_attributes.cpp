/*
 * Cuts the attribute text into keys and values in a single pass, keeping views into the caller's
 * text, and copies a value only when it is looked up.
 */
#include "expression/gtf_attributes.h"

namespace tessary {
namespace {

std::string_view unquoted(std::string_view token) {
    // The length test keeps a lone quote from counting as both opening and closing one.
    const bool quoted = token.size() >= 2 && token.front() == '"' && token.back() == '"';
    return quoted ? token.substr(1, token.size() - 2) : token;
}

}  // namespace

gtfEntryParser::gtfEntryParser(std::string_view text) {
    std::string_view key;
    size_t token_start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') {
            // Jumps to the closing quote, so separators in between are passed over: note "a; b";
            // yields the value a; b.
            at = text.find('"', at + 1);
            unclosed_quote = at == std::string_view::npos;
            if (unclosed_quote) return;
        } else if (text[at] == ' ' || text[at] == ';') {
            const std::string_view token = text.substr(token_start, at - token_start);
            if (text[at] == ' ') {
                key = token;
            } else {
                // A token without a key, such as a bare flag, must not replace the last value.
                attrs.emplace_back(std::exchange(key, {}), unquoted(token));
            }
            while (at + 1 < text.size() && text[at + 1] == ' ') ++at;
            token_start = at + 1;
        }
    }
}

std::string gtfEntryParser::get(std::string_view key) const {
    std::string_view last;
    // Runs to the end without stopping at a match, which lets a repeated key's last value win.
    for (const auto& [name, value] : attrs)
        if (name == key) last = value;
    return std::string(last);
}

}  // namespace tessary
