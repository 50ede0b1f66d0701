// The files that an expression names with an at-sign: lists of variant IDs or of samples.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

/// Expands a leading ~ or ~user, or a path that is $VARIABLE as a whole.
std::string expand_path(std::string_view path);

/// The lines of a plain or compressed file that are not empty. Failure to read all is fatal.
std::vector<std::string> read_list_file(const std::string& path);

}  // namespace tessary
