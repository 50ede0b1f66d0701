// The sex of each sample, which decides its ploidy on the sex chromosomes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tessary {

constexpr int8_t kFemale = 0;
constexpr int8_t kMale = 1;

using SexMap = std::map<std::string, int8_t>;

/// Adds the samples of a file whose lines are "ID sex" or those of a pedigree (ID in the second and
/// sex in the fifth column). Sex is 1 for male, 2 for female, or 0 for unknown, which counts as
/// female. `caller` is the function that the fatal messages name.
void load_sex_map(SexMap& sexes, const std::string& file_name, const char* caller);

}  // namespace tessary
