// A centred interval tree: built once from all its intervals, then only queried.
#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace tessary {

/// A value over the closed range [start, stop], where start <= stop.
template <class Scalar, class Value>
struct gtfInterval {
    Scalar start;
    Scalar stop;
    Value value;
};

struct gtfIntervalStartCmp {
    template <class Interval>
    bool operator()(const Interval& a, const Interval& b) const {
        return a.start < b.start;
    }
};

/// One node and, through it, its subtrees.
template <std::integral Scalar, class Value>
class gtfIntervalTree {
    static_assert(sizeof(Scalar) < sizeof(int64_t), "the sum of two positions must fit 64 bits");

public:
    using interval = gtfInterval<Scalar, Value>;
    using gtf_interval_vector = std::vector<interval>;

    /// Splits `ivals` over at most `depth` levels, until a node's share is below both bucket sizes.
    /// To give extents other than 0 and 0 is to promise that `ivals` is sorted by start.
    gtfIntervalTree(gtf_interval_vector ivals, size_t depth, size_t minbucket, size_t maxbucket,
                    Scalar leftextent, Scalar rightextent) {
        if (leftextent == 0 && rightextent == 0)
            std::sort(ivals.begin(), ivals.end(), gtfIntervalStartCmp());
        assert(std::is_sorted(ivals.begin(), ivals.end(), gtfIntervalStartCmp()));
        build(std::move(ivals), depth, std::min(minbucket, maxbucket));
        assert(is_valid().first);
    }

    /// Calls `f` for every interval of every node that may hold an overlap with [start, stop].
    template <class Visitor>
    void visit_near(Scalar start, Scalar stop, Visitor&& f) const {
        visit_nodes(start, stop, [&](const gtf_interval_vector& near) {
            for (const interval& i : near) f(i);
        });
    }

    /// Calls `f` for every interval that shares a position with [start, stop].
    template <class Visitor>
    void visit_overlapping(Scalar start, Scalar stop, Visitor&& f) const {
        visit_nodes(start, stop, [&](const gtf_interval_vector& near) {
            for (const interval& i : near) {
                if (i.start > stop) break;
                if (i.stop >= start) f(i);
            }
        });
    }

    gtf_interval_vector findOverlapping(Scalar start, Scalar stop) const {
        gtf_interval_vector found;
        visit_overlapping(start, stop, [&](const interval& i) { found.push_back(i); });
        return found;
    }

    /// Whether the subtree keeps the rules of the fields below; its least start and greatest stop.
    std::pair<bool, std::pair<Scalar, Scalar>> is_valid() const {
        Span span = span_of(intervals);
        if (left) {
            const auto [left_valid, left_span] = left->is_valid();
            span = joined(span, left_span);
            if (!left_valid || left_span.second >= center) return {false, span};
        }
        if (right) {
            const auto [right_valid, right_span] = right->is_valid();
            span = joined(span, right_span);
            if (!right_valid || right_span.first <= center) return {false, span};
        }
        return {std::is_sorted(intervals.begin(), intervals.end(), gtfIntervalStartCmp()), span};
    }

    /// Sorted by start: those that contain the centre, or in a leaf all that remain.
    gtf_interval_vector intervals;
    std::unique_ptr<gtfIntervalTree> left;   // those that end before the centre
    std::unique_ptr<gtfIntervalTree> right;  // those that start after it
    Scalar center = 0;

private:
    using Span = std::pair<Scalar, Scalar>;

    gtfIntervalTree() = default;

    static Span joined(Span a, Span b) {
        return {std::min(a.first, b.first), std::max(a.second, b.second)};
    }

    static Span span_of(const gtf_interval_vector& some) {
        Span span{std::numeric_limits<Scalar>::max(), std::numeric_limits<Scalar>::min()};
        for (const interval& i : some) span = joined(span, {i.start, i.stop});
        return span;
    }

    void build(gtf_interval_vector sorted, size_t depth, size_t bucket) {
        if (sorted.empty()) return;
        const Span span = span_of(sorted);
        center = static_cast<Scalar>((int64_t{span.first} + span.second) / 2);
        if (depth == 1 || sorted.size() < bucket) {
            intervals = std::move(sorted);
            return;
        }

        // Each part gets its exact size, since a tree of a large annotation holds millions.
        const auto ends_before = [this](const interval& i) { return i.stop < center; };
        const auto starts_after = [this](const interval& i) { return i.start > center; };
        const auto n_before = static_cast<size_t>(std::ranges::count_if(sorted, ends_before));
        const auto n_after = static_cast<size_t>(std::ranges::count_if(sorted, starts_after));
        gtf_interval_vector before, after;
        before.reserve(n_before);
        after.reserve(n_after);
        intervals.reserve(sorted.size() - n_before - n_after);
        for (interval& i : sorted) {
            if (ends_before(i))
                before.push_back(std::move(i));
            else if (starts_after(i))
                after.push_back(std::move(i));
            else
                intervals.push_back(std::move(i));
        }
        gtf_interval_vector().swap(sorted);
        left = subtree(std::move(before), depth - 1, bucket);
        right = subtree(std::move(after), depth - 1, bucket);
    }

    static std::unique_ptr<gtfIntervalTree> subtree(gtf_interval_vector sorted, size_t depth,
                                                    size_t bucket) {
        if (sorted.empty()) return nullptr;
        gtfIntervalTree node;
        node.build(std::move(sorted), depth, bucket);
        return std::make_unique<gtfIntervalTree>(std::move(node));
    }

    template <class Visitor>
    void visit_nodes(Scalar start, Scalar stop, const Visitor& f) const {
        if (!intervals.empty() && stop >= intervals.front().start) f(intervals);
        if (left && start <= center) left->visit_nodes(start, stop, f);
        if (right && stop >= center) right->visit_nodes(start, stop, f);
    }
};

}  // namespace tessary
