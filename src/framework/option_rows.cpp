#include "framework/option_rows.h"

#include "framework/Error.h"

namespace tessary {

void refuse_cap_below_min_bq(int32_t cap_bq, int32_t min_bq) {
    if (cap_bq >= min_bq) return;
    error(
        "--cap-BQ %d is below --min-BQ %d, so every base that --min-BQ keeps would get a quality "
        "that --min-BQ drops. Give a --cap-BQ of at least %d, or a lower --min-BQ",
        cap_bq, min_bq, min_bq);
}

}  // namespace tessary
