// Finds the intervals that overlap a range, in a set that grows one interval at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessary {

/// Both ends are inclusive.
struct Interval {
    int32_t start = 0;
    int32_t end = 0;
};

/// The intervals that begin at one position.
struct IntervalTreeNode {
    enum Color : int32_t { kRed = 1, kBlack = 2 };

    explicit IntervalTreeNode(Interval* interval)
        : start(interval->start), max(interval->end), min(interval->start), intervals{interval} {}

    /// Describes this node alone on standard error.
    void print() const;

    IntervalTreeNode* parent = nullptr;
    std::unique_ptr<IntervalTreeNode> left, right;
    int32_t start;
    // No interval of the subtree ends after `max` or starts before `min`. A rotation can leave
    // these bounds wider than they need be.
    int32_t max, min;
    std::vector<Interval*> intervals;  // in the order of insertion
    Color color = kBlack;
};

/// A red-black tree ordered by start. The intervals stay the caller's and must outlive it.
class IntervalTree {
public:
    void insert(Interval* interval);

    /// Inserts without rebalancing. Gives the new node, or null if one had that start already.
    IntervalTreeNode* simple_insert(Interval* interval);

    /// Replaces `out` with the intervals that share a position with [beg, end]: a node's own, then
    /// those of its left and of its right subtree. `search_brute` gets there by visiting all nodes.
    void search(int32_t beg, int32_t end, std::vector<Interval*>& out) const;
    void search_brute(int32_t beg, int32_t end, std::vector<Interval*>& out) const;

    /// The number of intervals, not of nodes.
    uint32_t size() const { return size_; }

    /// Each gives the child that takes the place of `node`, or null when there is no such child.
    IntervalTreeNode* left_rotate(IntervalTreeNode* node);
    IntervalTreeNode* right_rotate(IntervalTreeNode* node);

    /// Reports every broken invariant on standard error and sets `max_depth`.
    void validate();

    /// Writes the tree as one line to standard error: [left,(start,end:end,max,color),right].
    void print() const;

    std::unique_ptr<IntervalTreeNode> root;
    uint32_t max_depth = 0;  // nodes on the longest path, as `validate` last found it

private:
    uint32_t size_ = 0;
};

}  // namespace tessary
