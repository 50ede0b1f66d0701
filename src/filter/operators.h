// The operators between two operands: arithmetic, comparisons and logic.
#pragma once

#include "filter/token.h"

namespace tessary {

/// The code of an operator, which fails when the stack holds fewer than two operands.
ApplyFunction operator_of(TokenKind kind);

}  // namespace tessary
