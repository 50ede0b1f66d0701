// Gives operands the meaning that they take from what they are compared with: the "snp" of
// TYPE="snp", the "het" of GT="het", a FILTER name, a regular expression, "." as a missing number.
#pragma once

#include "filter/token.h"

namespace tessary {

/// Works on the tokens in reverse Polish order. A comparison that has no meaning is fatal.
void fix_up_tokens(filter_t& filter);

}  // namespace tessary
