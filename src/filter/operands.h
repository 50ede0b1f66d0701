// Compiles one operand against the header: a quoted text, an @file, a keyword, a tag or a number.
#pragma once

#include <string_view>

#include "filter/token.h"

namespace tessary {

/// The token for an operand's text. Adds the record parts that it reads to `filter.max_unpack`.
/// An operand that the header does not define is fatal.
token_t filters_init1(filter_t& filter, std::string_view text);

}  // namespace tessary
