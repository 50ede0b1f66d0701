/*
 * Checks first placement and repeated reassignment of droplets by votes, both for the clusters
 * they give and for the number of `rand` draws they use. Each test predicts a later draw, runs the
 * step from seed 1 and compares the next draw, so one draw too many or too few fails even when the
 * clusters agree.
 */
#include "deconvolution/voting.h"

#include <cstdlib>

#include "support/support.h"

namespace tessary {
namespace {

/// The value of `rand` after this many draws.
int draw_after(int n_draws) {
    std::srand(1);
    for (int i = 0; i < n_draws; ++i) std::rand();
    const int value = std::rand();
    // Seeding again puts the sequence back at its start, so the code under test meets the draws
    // predicted here.
    std::srand(1);
    return value;
}

TEST(Voting, PlacesByEarlierDropletsAndSettlesTiesByTheJitter) {
    // Droplet 3 is placed first, with no placed relative to vote, so the larger of draws 0 and 1
    // decides its cluster.
    const int first = draw_after(1) > draw_after(0) ? 1 : 0, other = 1 - first;
    const int next_draw = draw_after(4 * 2);
    const std::vector<Relations> relations = {{.alike = {3}, .unlike = {1}, .both = {}},
                                              {.alike = {4}, .unlike = {3}, .both = {}},
                                              {.alike = {}, .unlike = {}, .both = {3}},
                                              {.alike = {0}, .unlike = {1}, .both = {2}},
                                              {.alike = {1}, .unlike = {}, .both = {}}};
    // Droplet 1 is unlike 3 and goes to the other cluster, then 0 joins 3. Droplet 4 is missing
    // from the order, so it stays unassigned and the draws are 4 droplets x 2 clusters.
    EXPECT_THAT(place_by_votes(relations, std::vector{3, 1, 0, 2}, 2),
                ElementsAre(first, other, other, first, kUnassigned));
    EXPECT_EQ(std::rand(), next_draw);
}

TEST(Voting, ReassignsByTheMajority) {
    // Five droplets of one individual, of which the last has no cluster and the first a wrong one.
    std::vector<Relations> relations(5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (i != j) relations[i].alike.push_back(j);

    for (const bool keep : {false, true}) {
        const int next_draw = draw_after(10 * (4 + 5 * 3));  // per pass a shuffle and five ballots
        Assignment result;
        const std::string messages = stderr_of([&] {
            result = reassign_by_votes(relations, {0, 2, 2, 2, kUnassigned}, 3, keep);
        });
        EXPECT_THAT(result, ElementsAre(2, 2, 2, 2, keep ? kUnassigned : 2));
        EXPECT_THAT(messages,
                    HasSubstr(keep ? "Iteration 0, # changed = 1, cluster counts: 0 0 4"
                                   : "Iteration 0, # changed = 2, cluster counts: 0 0 5"));
        EXPECT_EQ(std::rand(), next_draw);
    }
}

}  // namespace
}  // namespace tessary
