/*
 * Checks a red-black tree of intervals against a plain scan, and then its depth, printed shape,
 * rotations and self-check. tree_of inserts pointers to the elements of a vector, and searches
 * give those same pointers back. The vector therefore has to outlive the tree and must not be
 * resized while the tree is in use. The last test damages a node on purpose and compares the
 * report of validate word for word.
 */
#include "hts/interval_tree.h"

#include <algorithm>
#include <random>

#include "support/support.h"

namespace tessary {
namespace {

IntervalTree tree_of(std::vector<Interval>& intervals) {
    IntervalTree tree;
    for (Interval& interval : intervals) tree.insert(&interval);
    return tree;
}

/// The number of black nodes on a path down; the test fails unless all paths have the same.
int black_height(const IntervalTreeNode* node) {
    if (!node) return 0;
    const int below = black_height(node->left.get());
    // The check sits inside the recursion, so an uneven pair of subtrees is reported where it
    // occurs, and callers may ignore the result.
    EXPECT_EQ(black_height(node->right.get()), below);
    return below + (node->color == IntervalTreeNode::kBlack);
}

TEST(IntervalTree, FindsWhatAScanFinds) {
    std::mt19937 random(1);
    const auto draw = [&] {
        // Starts run from -100 to 499, so negative positions are covered. About one interval in
        // eight may be up to 199 longer than its start; the others add at most 4.
        const int32_t start = static_cast<int32_t>(random() % 600) - 100;
        return Interval{start, start + static_cast<int32_t>(random() % (random() % 8 ? 5 : 200))};
    };
    for (const size_t count : {0, 1, 20, 700}) {
        std::vector<Interval> intervals(count);
        std::ranges::generate(intervals, draw);
        IntervalTree tree = tree_of(intervals);
        EXPECT_EQ(tree.size(), count);
        EXPECT_EQ(stderr_of([&] { tree.validate(); }), "");
        black_height(tree.root.get());

        std::vector<Interval*> found, brute;
        for (int i = 0; i < 300; ++i) {
            const Interval query = draw();
            std::vector<Interval*> scanned;
            for (Interval& interval : intervals)
                if (interval.start <= query.end && query.start <= interval.end)
                    scanned.push_back(&interval);
            // The result vectors are reused, so each search has to replace what the last one left.
            tree.search(query.start, query.end, found);
            tree.search_brute(query.start, query.end, brute);
            // Compared before sorting: both searches have to give the same intervals in the same
            // order.
            ASSERT_EQ(found, brute);
            // Sorting by address restores the order of the vector, which is the order of the scan.
            std::ranges::sort(found);
            ASSERT_EQ(found, scanned) << query.start << "-" << query.end;
        }
    }
}

TEST(IntervalTree, StaysShallowOnSortedInput) {
    std::vector<Interval> intervals;
    for (int32_t start = 0; start < 1000; ++start) intervals.push_back({start, start + 5});
    IntervalTree tree = tree_of(intervals);
    tree.validate();
    // Without balancing, sorted input would give a chain of 1000 nodes. Nine levels hold at most
    // 511 nodes, so 10 is the least depth; a red-black tree stays within 2 * log2(1001), just
    // under 20.
    EXPECT_THAT(tree.max_depth, AllOf(testing::Ge(10U), testing::Le(19U)));
}

TEST(IntervalTree, ShowsItsShape) {
    // The two intervals that start at 10 share one node, which lists both ends, so four intervals
    // make three nodes. Inserting 1, 15 and 10 in this order forces a double rotation that puts 10
    // on top.
    std::vector<Interval> in = {{1, 5}, {15, 25}, {10, 30}, {10, 20}};
    IntervalTree tree = tree_of(in);
    // Both outer nodes once stood above the middle one, whose end they keep as their bound.
    EXPECT_EQ(stderr_of([&] { tree.print(); }),
              "[[NULL,(1,5,30,1),NULL],(10,30:20,30,2),[NULL,(15,25,30,1),NULL]]\n");
    EXPECT_THAT(stderr_of([&] { tree.root->print(); }),
                testing::MatchesRegex("start   : 10\naddress : 0x.*\nmax     : 30\nmin     : 1\n"
                                      "color   : 2\nchild   : \\(0x.*,0x.*\\)\n"));
    std::vector<Interval*> found;
    tree.search(0, 99, found);
    // A node reports its own intervals in the order of insertion, then its left and its right
    // subtree.
    EXPECT_THAT(found, ElementsAre(&in[2], &in[3], &in[0], &in[1]));

    // The three rotations build on each other: the first lifts 15 to the root, where no right
    // child is left for the second, and the third brings 10 back.
    EXPECT_EQ(tree.left_rotate(tree.root.get())->start, 15);
    EXPECT_EQ(tree.left_rotate(tree.root.get()), nullptr);
    EXPECT_EQ(tree.right_rotate(tree.root.get())->start, 10);
}

TEST(IntervalTree, ValidationNamesWhatIsBroken) {
    using Node = IntervalTreeNode;
    const std::pair<void (*)(Node&), const char*> cases[] = {
        {[](Node& root) { root.color = Node::kRed; },
         "LEFT Color violation\nRIGHT Color violation\n"},
        {[](Node& root) { std::swap(root.left, root.right); },
         "LEFT Order violation\nleft->start: 3\nthis->start: 2\n"
         "RIGHT Order violation\nright->start: 1\nthis->start: 2\n"},
        {[](Node& root) { root.max = 0; },
         "CENTER Max violation\nintervals[0]->end : 5\nthis->max: 0\n"
         "LEFT Max violation\nleft->max: 4\nthis->max: 0\n"
         "RIGHT Max violation\nright->max: 6\nthis->max: 0\n"},
        {[](Node& root) { root.min = 9; },
         "CENTER Min violation\nintervals[0]->start : 2\nthis->min: 9\n"
         "LEFT Min violation\nleft->min: 1\nthis->min: 9\n"
         "RIGHT Min violation\nright->min: 3\nthis->min: 9\n"},
        {[](Node& root) { root.right->start = 7; },
         "VALUE violation\nintervals[0]->start : 3\nthis->start: 7\n"},
    };
    // Inserted in this order they give a black root at 2 with red children at 1 and 3, the shape
    // that the expected reports describe.
    std::vector<Interval> intervals = {{2, 5}, {1, 4}, {3, 6}};
    for (const auto& [damage, report] : cases) {
        // Each damage is done to a new tree, so that violations do not add up from case to case.
        IntervalTree tree = tree_of(intervals);
        damage(*tree.root);
        EXPECT_EQ(stderr_of([&] { tree.validate(); }), report);
        // The depth counts nodes, and it is right even for a damaged tree.
        EXPECT_EQ(tree.max_depth, 2U);
    }
}

}  // namespace
}  // namespace tessary
