// A set of texts, such as barcodes, that numbers them in the order of their first appearance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "droplet/hash_index.h"

namespace tessary {

class TextTable {
public:
    static constexpr int32_t kAbsent = HashIndex::kAbsent;

    /// The text's id, which is the old `size()` when the text is new.
    int32_t add(std::string_view text);

    /// Adds the first field of every line of a file, up to its first empty line.
    void add_first_column(const std::string& filename);

    /// The text's id, or `kAbsent`.
    int32_t find(std::string_view text) const;
    bool contains(std::string_view text) const { return find(text) != kAbsent; }

    /// The text with this id. Both forms are valid until the next `add`.
    std::string_view operator[](int32_t id) const { return text_at(starts_[id]); }
    const char* c_str(int32_t id) const { return (*this)[id].data(); }

    int32_t size() const { return static_cast<int32_t>(starts_.size()); }
    bool empty() const { return starts_.empty(); }

    /// Every id, in the byte-wise order of the texts.
    std::vector<int32_t> ids_in_text_order() const;

private:
    /// Where the parts of an entry stand, in words from its start.
    enum Part { kId, kLength, kText };

    std::string_view text_at(int32_t start) const {
        return {reinterpret_cast<const char*>(&words_[start + kText]), words_[start + kLength]};
    }

    /// Each text with its id and length before it and a NUL after, so that finding it, which is
    /// done for every read, touches one place in memory besides the index.
    std::vector<uint32_t> words_;
    std::vector<int32_t> starts_;  // by id
    HashIndex index_;              // to the starts
};

}  // namespace tessary
