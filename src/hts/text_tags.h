// Finds two text tags of a read in one pass. Aligners put the barcode and the UMI behind many
// other tags, and two calls of `bam_aux_get` would cost a fifth as much as reading the record.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "framework/hts_handles.h"

namespace tessary {

using TagNames = std::array<std::string_view, 2>;
using TagTexts = std::array<std::optional<std::string_view>, 2>;

/// The text of the first tag with each name; nothing where that tag is absent or not of type Z, or
/// the name is not two characters long. False when the tags are malformed, which includes a tab or
/// a line break in one of those texts.
bool find_text_tags(const bam1_t* read, const TagNames& names, TagTexts& texts);

}  // namespace tessary
