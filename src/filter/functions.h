// The functions of the filter language: summaries, ABS, PHRED, STRLEN, COUNT, N_PASS and BINOM.
#pragma once

#include "filter/token.h"

namespace tessary {

/// The code of a function; null for a kind that is none.
ApplyFunction function_of(TokenKind kind);

/// The fatal error for any use of Perl.
[[noreturn]] void refuse_perl();

}  // namespace tessary
