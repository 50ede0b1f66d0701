/*
 * Reads a two-column table or a pedigree into the map, letting the width of the first line decide
 * which of the two it is. Later lines must have the same width, and an ID that the map already
 * holds, even from an earlier call, ends the run.
 */
#include "hts/sex_map.h"

#include <cinttypes>

#include "framework/Error.h"
#include "framework/tsv_reader.h"

namespace tessary {

void load_sex_map(SexMap& sexes, const std::string& file_name, const char* caller) {
    constexpr int64_t kUnknownCode = 0, kMaleCode = 1, kFemaleCode = 2;
    const char* name = file_name.c_str();
    tsv_reader file(file_name);
    const int32_t n_columns = file.read_line();
    const bool is_pedigree = n_columns >= 5;
    if (n_columns != 2 && !is_pedigree)
        error("[E:%s:%d %s] Cannot read sex map %s because of the column size = %d", TESSARY_HERE,
              caller, name, n_columns);

    // The first line, read above to learn the width, is itself a sample, so the loop reads the
    // next one at its end.
    do {
        if (file.nfields != n_columns)
            error("[E:%s:%d %s] Sex map file has inconsistent number of columns at line %" PRId64
                  ".",
                  TESSARY_HERE, caller, file.nlines - 1);
        const char* id = file.str_field_at(is_pedigree ? 1 : 0);
        const int64_t code = file.int_field_at(is_pedigree ? 4 : 1);
        // A code other than 1 is stored as female at first: 0 stays so with a warning, while 3
        // ends the run below.
        if (!sexes.emplace(id, code == kMaleCode ? kMale : kFemale).second)
            error("[E:%s:%d %s] Duplicate ID %s in %s", TESSARY_HERE, caller, id, name);
        if (code == kUnknownCode)
            warning("Unknown sex for individual %s, assuming female", id);
        else if (code != kMaleCode && code != kFemaleCode)
            error("[E:%s:%d %s] Unknown sex %" PRId64 " for %s in %s", TESSARY_HERE, caller, code,
                  id, name);
    } while (file.read_line() > 0);
}

}  // namespace tessary
