/*
 * Keeps caller-owned intervals in a binary tree with one node per distinct start, each node also
 * bounding the starts and ends of its whole subtree so that a search can skip branches. Insertion
 * walks down from the root and widens those bounds on the way; a new node is then coloured red and
 * the tree rebalanced. Rotations swap the owning links, while the raw `parent` pointers have to be
 * repaired separately. Both searches share one traversal, and validation reports problems without
 * changing the tree's shape.
 */
#include "hts/interval_tree.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include "framework/utils.h"

namespace tessary {
namespace {

using Node = IntervalTreeNode;
using Link = std::unique_ptr<Node>;

/// One of a node's two children, so that mirror images share their code.
using Side = Link Node::*;

Side opposite(Side side) { return side == &Node::left ? &Node::right : &Node::left; }

/// Where a node hangs below its parent.
Side side_of(const Node* node) {
    // Needs a node with a parent, so callers rule out the root first. A node that is not the left
    // child is taken to be the right one.
    return node->parent->left.get() == node ? &Node::left : &Node::right;
}

// A missing child counts as black, so an absent uncle can be passed as null.
bool is_red(const Node* node) { return node && node->color == Node::kRed; }

void widen(Node& node, int32_t min, int32_t max) {
    node.min = std::min(node.min, min);
    node.max = std::max(node.max, max);
}

/// Moves `node` down to the side `down`; its child on the other side rises in its place.
Node* rotate(Link& root, Node* node, Side down) {
    const Side up = opposite(down);
    Node* const riser = (node->*up).get();
    if (!riser) return nullptr;

    // The three links trade their nodes in a circle.
    Link& from_above = node->parent ? node->parent->*side_of(node) : root;
    // The first swap puts `riser` below the old parent and leaves `node` owning itself for a
    // moment; the second hangs `node` under `riser` and gives it the subtree that `riser` held on
    // that side. Plain moves would destroy the node that the overwritten link owns.
    std::swap(from_above, node->*up);
    std::swap(node->*up, riser->*down);

    // If `node` was the root, `riser` inherits its null parent.
    riser->parent = std::exchange(node->parent, riser);
    if (Node* const adopted = (node->*up).get()) {
        adopted->parent = node;
        widen(*node, adopted->min, adopted->max);
    }
    // `riser` now heads all that `node` headed, so it needs bounds at least as wide. With [10,20]
    // above a right child [30,90], a left rotation gives the riser 10 to 90, while `node` keeps
    // its maximum of 90 though its subtree now ends at 20.
    widen(*riser, node->min, node->max);
    return riser;
}

/// Restores the rule that no red node has a red parent, which only `node` may break.
void rebalance(Link& root, Node* node) {
    // `node` is red on every pass. A red parent without a parent of its own is the root, which the
    // last line turns black.
    while (is_red(node->parent) && node->parent->parent) {
        Node* parent = node->parent;
        Node* const grandparent = parent->parent;
        const Side outer = side_of(parent);
        Node* const uncle = (grandparent->*opposite(outer)).get();

        grandparent->color = Node::kRed;
        // Black moves down from the grandparent to both its children, so black counts along the
        // paths stay equal. The grandparent is now red and may clash with its own parent, two
        // levels up.
        if (is_red(uncle)) {
            parent->color = uncle->color = Node::kBlack;
            node = grandparent;
            continue;
        }
        // An inner child must first be turned outward. With 30 above 10 and 20 as the right child
        // of 10, this rotation puts 20 between them; the next lifts 20 above both 10 and 30.
        if (side_of(node) != outer) parent = rotate(root, parent, outer);
        parent->color = Node::kBlack;
        rotate(root, grandparent, opposite(outer));
        // The rotated subtree now has a black top, so no clash can remain above it.
        break;
    }
    root->color = Node::kBlack;
}

// `kAll` ignores the subtree bounds but still tests each interval, so both visits give the same
// result in the same order while the bounds hold.
enum class Visit { kWithinBounds, kAll };

void collect(const Node* node, Interval range, Visit visit, std::vector<Interval*>& out) {
    if (!node) return;
    // A node's intervals share their start, so one test covers them all; their ends differ and are
    // not sorted, so each is tested.
    if (range.end >= node->start)
        for (Interval* interval : node->intervals)
            if (interval->end >= range.start) out.push_back(interval);

    // Ends are inclusive: for a range from 50, a left subtree with maximum 49 is skipped and one
    // with 50 is visited.
    if (node->left && (visit == Visit::kAll || node->left->max >= range.start))
        collect(node->left.get(), range, visit, out);
    if (node->right && (visit == Visit::kAll || range.end >= node->right->min))
        collect(node->right.get(), range, visit, out);
}

void report(const char* violation, const std::string& theirs, int32_t their_value, const char* ours,
            int32_t our_value) {
    std::cerr << violation << " violation\n"
              << theirs << ": " << their_value << "\nthis->" << ours << ": " << our_value << '\n';
}

void check_intervals(const Node& node) {
    for (size_t i = 0; i < node.intervals.size(); ++i) {
        const auto [start, end] = *node.intervals[i];
        const std::string name = "intervals[" + std::to_string(i) + "]->";
        if (node.max < end) report("CENTER Max", name + "end ", end, "max", node.max);
        if (start < node.min) report("CENTER Min", name + "start ", start, "min", node.min);
        // The node holds a copy of the start but only a pointer to the interval, so this also
        // catches a start that was changed after insertion.
        if (start != node.start) report("VALUE", name + "start ", start, "start", node.start);
    }
}

// Looks only at the direct children. For the bounds that is enough, since the checks chain
// together from level to level.
void check_node(const Node& node) {
    const Node *left = node.left.get(), *right = node.right.get();
    if (is_red(&node) && is_red(left)) std::cerr << "LEFT Color violation\n";
    if (is_red(&node) && is_red(right)) std::cerr << "RIGHT Color violation\n";
    if (left && left->start > node.start)
        report("LEFT Order", "left->start", left->start, "start", node.start);
    if (right && right->start < node.start)
        report("RIGHT Order", "right->start", right->start, "start", node.start);
    check_intervals(node);
    if (left && left->max > node.max) report("LEFT Max", "left->max", left->max, "max", node.max);
    if (right && right->max > node.max)
        report("RIGHT Max", "right->max", right->max, "max", node.max);
    if (left && left->min < node.min) report("LEFT Min", "left->min", left->min, "min", node.min);
    if (right && right->min < node.min)
        report("RIGHT Min", "right->min", right->min, "min", node.min);
}

/// Checks the subtree and gives its depth.
uint32_t check_subtree(const Node* node) {
    if (!node) return 0;
    check_node(*node);
    // Stored first because the order in which arguments are evaluated is unspecified; this way the
    // left subtree's reports precede the right's.
    const uint32_t left_depth = check_subtree(node->left.get());
    return 1 + std::max(left_depth, check_subtree(node->right.get()));
}

// Intervals [5,9] and [5,7] in a lone black node give "[NULL,(5,9:7,9,2),NULL]".
std::string text_of(const Node* node) {
    if (!node) return "NULL";
    std::string text;
    append(text, '[', text_of(node->left.get()), ",(", node->start);
    for (size_t i = 0; i < node->intervals.size(); ++i)
        append(text, i == 0 ? ',' : ':', node->intervals[i]->end);
    append(text, ',', node->max, ',', static_cast<int32_t>(node->color), "),",
           text_of(node->right.get()), ']');
    return text;
}

}  // namespace

void IntervalTreeNode::print() const {
    std::cerr << "start   : " << start << '\n'
              << "address : " << this << '\n'
              << "max     : " << max << '\n'
              << "min     : " << min << '\n'
              << "color   : " << color << '\n'
              << "child   : (" << left.get() << ',' << right.get() << ")\n";
}

void IntervalTree::insert(Interval* interval) {
    if (Node* node = simple_insert(interval)) {
        // Nodes are created black. Red keeps the new node from adding a black one to its path, so
        // only the rule against red below red can break.
        node->color = Node::kRed;
        rebalance(root, node);
    }
}

IntervalTreeNode* IntervalTree::simple_insert(Interval* interval) {
    ++size_;
    Node* parent = nullptr;
    Link* link = &root;
    while (*link) {
        parent = link->get();
        // Each node passed is an ancestor of the interval's place or that place itself, so its
        // bounds must cover the interval.
        widen(*parent, interval->start, interval->end);
        if (interval->start == parent->start) {
            parent->intervals.push_back(interval);
            return nullptr;
        }
        link = interval->start < parent->start ? &parent->left : &parent->right;
    }
    *link = std::make_unique<Node>(interval);
    (*link)->parent = parent;
    return link->get();
}

void IntervalTree::search(int32_t beg, int32_t end, std::vector<Interval*>& out) const {
    out.clear();
    collect(root.get(), {beg, end}, Visit::kWithinBounds, out);
}

void IntervalTree::search_brute(int32_t beg, int32_t end, std::vector<Interval*>& out) const {
    out.clear();
    collect(root.get(), {beg, end}, Visit::kAll, out);
}

IntervalTreeNode* IntervalTree::left_rotate(Node* node) { return rotate(root, node, &Node::left); }

IntervalTreeNode* IntervalTree::right_rotate(Node* node) {
    return rotate(root, node, &Node::right);
}

void IntervalTree::validate() { max_depth = check_subtree(root.get()); }

void IntervalTree::print() const { std::cerr << text_of(root.get()) << '\n'; }

}  // namespace tessary
