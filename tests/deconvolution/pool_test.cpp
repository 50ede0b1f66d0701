/*
 * Simulates one pool of cells, makes a pileup of it and runs four commands that tell its donors
 * apart. Each result is scored against truth.tsv and held to the same thresholds. The pileup comes
 * first, since three of the runs read it as p.
 */
#include "bench/call_accuracy.h"
#include "support/simulated_pool.h"

namespace tessary {
namespace {

TEST(SimulatedPool, EveryCommandFindsTheDonorsAndTheDoublets) {
    const TempDir dir;
    simulate_pool(dir, {"donors=3", "cells=120", "empties=30", "umis=300", "doublets=0.15",
                        "contigs=2", "genes=40", "spacing=100"});
    ASSERT_THAT(dir.run_line("dsc-pileup --sam pool.bam --vcf sites.vcf.gz --skip-umi --out p"),
                Succeeds());

    const std::pair<const char*, const char*> runs[] = {
        {"sorvane --plp p --vcf donors.vcf.gz --out plp", "plp.best"},
        {"sorvane --sam pool.bam --vcf donors.vcf.gz --out sam", "sam.best"},
        {"kithra --plp p --nsample 3 --out new", "new.clust1.samples.gz"},
        {"kithra-old --plp p --nsample 3 --out old", "old.clust1.samples.gz"},
    };
    for (const auto& [command, result] : runs) {
        ASSERT_THAT(dir.run_line(command), Succeeds());
        const CallAccuracy calls = score_calls(dir.path("truth.tsv"), dir.path(result));
        SCOPED_TRACE(command + describe(calls));
        // The best guess has to be right for each singlet, while 5 percent may miss the right
        // donor.
        EXPECT_EQ(calls.right_best_guess, calls.true_singlets.total());
        EXPECT_GE(calls.right_donor, 0.95 * calls.true_singlets.total());
        EXPECT_GT(calls.true_doublets.doublet, 0.7 * calls.true_doublets.total());
    }
}

}  // namespace
}  // namespace tessary
