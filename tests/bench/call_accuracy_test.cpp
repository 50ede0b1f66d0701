/*
 * Checks how droplet calls are scored against true donors, once with numbered clusters that have
 * to be matched to donors and once with the donors' own names.
 */
#include "bench/call_accuracy.h"

#include "support/support.h"

namespace tessary {
namespace {

CallAccuracy score(const std::string& truth, const std::string& rows) {
    const TempDir dir;
    const std::string header = "BARCODE DROPLET.TYPE SNG.BEST.GUESS\n";
    return score_calls(dir.write("truth.tsv", tabs(truth)),
                       dir.write_bgzf("results.gz", tabs(header + rows)));
}

std::vector<int64_t> listed(const CallCounts& counts) {
    return {counts.singlet, counts.doublet, counts.ambiguous, counts.absent};
}

// Cluster 0 is the guess for the true singlets a, b and c, two of them from D1, so it stands for
// D1 and a is not right. The one absent singlet is g, and `empty`, which the truth lacks, adds to
// no count.
TEST(CallAccuracy, MatchesClustersToDonorsByTheirTrueSinglets) {
    const CallAccuracy accuracy = score(
        "a D0 D0\nb D1 D1\nc D1 D1\nd D0 D0\ne D0 D0\nf D0 D0\ng D0 D0\n"
        "w D0 D1\nx D0 D1\ny D0 D1\nz D1 D0\n",
        "a SNG 0\nb SNG 0\nc SNG 0\nd DBL 1\ne AMB 1\nf AMB 1\n"
        "w DBL 0\nx DBL 0\ny DBL 0\nz SNG 0\nempty SNG 0\n");
    EXPECT_THAT(listed(accuracy.true_singlets), ElementsAre(3, 1, 2, 1));
    EXPECT_THAT(listed(accuracy.true_doublets), ElementsAre(1, 3, 0, 0));
    EXPECT_EQ(accuracy.right_donor, 2);       // b and c
    EXPECT_EQ(accuracy.right_best_guess, 5);  // b to f
}

// Here a and b name each other's donor. Matching by majority would swap the names and make all
// three right.
TEST(CallAccuracy, TakesNamesAsTheyStand) {
    const CallAccuracy accuracy =
        score("a D0 D0\nb D1 D1\nc D2 D2\n", "a SNG D1\nb SNG D0\nc SNG D2\n");
    EXPECT_EQ(accuracy.right_donor, 1);
    EXPECT_EQ(accuracy.wrong_donor(), 2);
}

}  // namespace
}  // namespace tessary
