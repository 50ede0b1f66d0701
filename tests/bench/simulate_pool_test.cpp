/*
 * Checks that equal seeds give equal pools and different seeds different ones, and that a bad
 * setting ends with a message that quotes it.
 */
#include "bench/pool_settings.h"
#include "support/simulated_pool.h"

namespace tessary {
namespace {

TEST(SimulatePool, GivesTheSamePoolForTheSameSeed) {
    const auto reads_for = [](const char* seed) {
        const TempDir dir;
        simulate_pool(dir, {"cells=5", "empties=5", "umis=20", "contigs=2", "genes=3", seed});
        // The truth lists the 5 cells but not the 5 empty droplets.
        EXPECT_EQ(rows_of(dir.read("truth.tsv")).size(), 5);
        return dir.read("pool.bam");
    };
    const std::string reads = reads_for("seed=1");
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(reads == reads_for("seed=1"));
    EXPECT_FALSE(reads == reads_for("seed=2"));
}

TEST(SimulatePool, RefusesUnusableSettings) {
    for (const char* setting :
         {"cell=5", "cells", "cells=1.5", "donors=0", "ambient=2", "umis=nan"})
        EXPECT_THAT(fatal_message([&] { parse_pool_settings({setting}); }), HasSubstr(setting));
}

}  // namespace
}  // namespace tessary
