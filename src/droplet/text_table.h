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
    std::string_view operator[](int32_t id) const {
        return {c_str(id), starts_[id + 1] - starts_[id] - 1};
    }
    const char* c_str(int32_t id) const { return &characters_[starts_[id]]; }

    int32_t size() const { return static_cast<int32_t>(starts_.size() - 1); }
    bool empty() const { return size() == 0; }

    /// Every id, in the byte-wise order of the texts.
    std::vector<int32_t> ids_in_text_order() const;

private:
    std::string characters_;  // the texts, each followed by a NUL
    std::vector<size_t> starts_ = {0};
    HashIndex index_;
};

}  // namespace tessary
