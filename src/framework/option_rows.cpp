/*
 * Warns when a base quality cap lies below the default minimum quality, since a later load of the
 * pileup at that default would then drop every base.
 */
#include "framework/option_rows.h"

#include "framework/Error.h"

namespace tessary {

void warn_if_cap_empties_loaded_pileup(int32_t cap_bq) {
    if (cap_bq >= kDefaultMinBq) return;
    warning(
        "--cap-BQ %d caps every base of the pileup below %d, so sorvane and kithra at their "
        "default --min-BQ %d would drop every base of it. Give a --cap-BQ of at least %d, or a "
        "--min-BQ of at most %d where the pileup is loaded",
        cap_bq, kDefaultMinBq, kDefaultMinBq, kDefaultMinBq, cap_bq);
}

}  // namespace tessary
