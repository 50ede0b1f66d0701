/*
 * Checks gtfIntervalTree against a plain scan over random intervals, and then checks its shape and
 * its validity test on evenly spaced points.
 */
#include "expression/gtf_interval_tree.h"

#include <random>

#include "support/support.h"

namespace tessary {
namespace {

using Tree = gtfIntervalTree<int, int>;
using testing::IsSupersetOf;
using testing::UnorderedElementsAreArray;

int levels_of(const Tree* tree) {
    return tree ? 1 + std::max(levels_of(tree->left.get()), levels_of(tree->right.get())) : 0;
}

TEST(GtfIntervalTree, FindsWhatAScanFinds) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    // The positions are dense, so that many a query only touches an interval or a centre.
    for (const int origin : {-500, 2147482000}) {
        for (const int size : {0, 1, 400}) {
            Tree::gtf_interval_vector intervals;
            for (int id = 0; id < size; ++id) {
                const int start = origin + below(1000);
                // One interval in ten may span up to 300 positions, the others at most 10. The
                // largest end, 2147482000 + 999 + 299, still fits an int.
                intervals.push_back({start, start + below(id % 10 ? 10 : 300), id});
            }
            const Tree tree(intervals, 16, 4, 512, 0, 0);
            for (int start = origin - 20; start < origin + 1300; ++start) {
                // The end runs from start - 3 to start + 8, so some queries are reversed, and the
                // scan defines their result as well.
                const int stop = start + below(12) - 3;
                std::vector<int> scanned, found, near;
                for (const auto& i : intervals)
                    if (i.stop >= start && i.start <= stop) scanned.push_back(i.value);
                for (const auto& i : tree.findOverlapping(start, stop)) found.push_back(i.value);
                tree.visit_near(start, stop, [&](const auto& i) { near.push_back(i.value); });
                ASSERT_THAT(found, UnorderedElementsAreArray(scanned)) << start << '-' << stop;
                // visit_near may visit more than the overlapping intervals but must not miss one.
                ASSERT_THAT(near, IsSupersetOf(scanned));
            }
        }
    }
}

TEST(GtfIntervalTree, SplitsAtTheCentreUntilABucketOrTheDepthIsReached) {
    constexpr int kOrigin = 2000000000;
    Tree::gtf_interval_vector points;
    for (int i = 0; i < 31; ++i) points.push_back({kOrigin + i, kOrigin + i, i});

    // The nodes of successive levels are given 31, 15, 7, 3 and 1 points.
    const struct {
        size_t depth, minbucket, maxbucket;
        int levels;
    } cases[] = {{16, 32, 99, 1}, {16, 31, 99, 2}, {16, 99, 4, 4}, {3, 2, 99, 3}};
    // With a minbucket of 31 the root splits and its children of 15 do not, which gives 2 levels.
    // With a maxbucket of 4, nodes of 31, 15 and 7 split although they are below minbucket, which
    // gives 4.
    for (const auto& c : cases) {
        const Tree tree(points, c.depth, c.minbucket, c.maxbucket, 0, 0);
        EXPECT_EQ(levels_of(&tree), c.levels) << c.minbucket;
        // Two positions here add up to about 4000000000, so a centre taken from a 32-bit sum would
        // be wrong.
        EXPECT_EQ(tree.center, kOrigin + 15);
    }

    Tree tree(points, 16, 4, 99, 0, 0);
    EXPECT_EQ(tree.is_valid(), std::pair(true, std::pair(kOrigin, kOrigin + 30)));
    // Moving the centre by one, either way, must already be noticed.
    for (const int misplaced : {kOrigin + 14, kOrigin + 16}) {
        tree.center = misplaced;
        EXPECT_FALSE(tree.is_valid().first);
    }
}

}  // namespace
}  // namespace tessary
