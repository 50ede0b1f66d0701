// Turns the text of a filter expression into a program for the stack machine.
#pragma once

#include "filter/token.h"

namespace tessary {

/// Fills a filter of which only `hdr` and `expr` are set; any problem is fatal. Whether each
/// operator gets its operands shows only when the program runs.
void compile_expression(filter_t& filter);

}  // namespace tessary
