// The variant filter language: an expression such as `QUAL>30 && FMT/DP>10` is compiled against a
// VCF header and then judges records. docs/filter-language.md describes the language.
//
// The text is cut into pieces (tokenizer), ordered for a stack machine (compiler) with its values
// bound to the header (operands, subscripts, fix_up), and run once per record (loaders, operators,
// comparisons, functions). This is the only header that other folders need.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/hts_handles.h"

namespace tessary {

/// A compiled expression. Evaluation reuses its buffers, so it serves one thread at a time.
struct filter_t;

void filter_destroy(filter_t* filter);
using CompiledFilter = std::unique_ptr<filter_t, Releaser<filter_destroy>>;

/// Compiles an expression; any problem is fatal. The header must outlive the filter, and the
/// filter fits only records that were read with that header.
CompiledFilter filter_init(const bcf_hdr_t* hdr, std::string_view expression);

/// 1 when the record passes and 0 when not; operands that do not fit their operator are fatal.
/// `*sample_pass` becomes one byte per header sample (1: passes, never at a site that fails),
/// valid until the next call, or null when the expression reads no FORMAT data.
int filter_test(filter_t* filter, bcf1_t* rec, const uint8_t** sample_pass = nullptr);

/// The parts of a record that the expression reads, as BCF_UN_* flags.
int filter_max_unpack(const filter_t* filter);

}  // namespace tessary
