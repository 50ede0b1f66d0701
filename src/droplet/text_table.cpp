/*
 * Keeps texts back to back in one array of words and finds them by hash, so that an equal text is
 * stored once and keeps its id. New entries go at the end of the array, and a second list leads
 * from an id to its entry.
 */
#include "droplet/text_table.h"

#include <algorithm>
#include <numeric>

#include "framework/tsv_reader.h"

namespace tessary {
namespace {

uint32_t hash_of(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(text));
}

}  // namespace

int32_t TextTable::add(std::string_view text) {
    const int32_t start = index_.find_or_add(
        hash_of(text), [&](int32_t known) { return text_at(known) == text; }, words_.size());
    // The index is offered the end of `words_` as the start of a new entry. A known text starts
    // below that, since an entry takes at least 3 words.
    if (start == std::ssize(words_)) {
        // The + 1 makes room for the NUL: 16 characters take 2 + 4 + 1 words, and `resize` zeroes
        // them.
        words_.resize(start + kText + text.size() / sizeof(uint32_t) + 1);
        words_[start + kId] = size();
        words_[start + kLength] = text.size();
        std::ranges::copy(text, reinterpret_cast<char*>(&words_[start + kText]));
        starts_.push_back(start);
    }
    return static_cast<int32_t>(words_[start + kId]);
}

void TextTable::add_first_column(const std::string& filename) {
    tsv_reader reader(filename);
    while (reader.read_line() > 0) add(reader.field_at(0));
}

int32_t TextTable::find(std::string_view text) const {
    const int32_t start =
        index_.find(hash_of(text), [&](int32_t known) { return text_at(known) == text; });
    return start == kAbsent ? kAbsent : static_cast<int32_t>(words_[start + kId]);
}

std::vector<int32_t> TextTable::ids_in_text_order() const {
    std::vector<int32_t> ids(size());
    std::iota(ids.begin(), ids.end(), 0);
    std::ranges::sort(ids, {}, [this](int32_t id) { return (*this)[id]; });
    return ids;
}

}  // namespace tessary
