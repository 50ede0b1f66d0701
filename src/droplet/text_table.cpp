#include "droplet/text_table.h"

#include <algorithm>
#include <numeric>

#include "framework/tsv_reader.h"
#include "framework/utils.h"

namespace tessary {
namespace {

uint32_t hash_of(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(text));
}

}  // namespace

int32_t TextTable::add(std::string_view text) {
    const int32_t id = index_.find_or_add(
        hash_of(text), [&](int32_t known) { return (*this)[known] == text; }, starts_.size() - 1);
    if (id == size()) {
        append(characters_, text, '\0');
        starts_.push_back(characters_.size());
    }
    return id;
}

void TextTable::add_first_column(const std::string& filename) {
    tsv_reader reader(filename);
    while (reader.read_line() > 0) add(reader.field_at(0));
}

int32_t TextTable::find(std::string_view text) const {
    return index_.find(hash_of(text), [&](int32_t known) { return (*this)[known] == text; });
}

std::vector<int32_t> TextTable::ids_in_text_order() const {
    std::vector<int32_t> ids(size());
    std::iota(ids.begin(), ids.end(), 0);
    std::ranges::sort(ids, {}, [this](int32_t id) { return (*this)[id]; });
    return ids;
}

}  // namespace tessary
