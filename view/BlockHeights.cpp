/*
 * Keeps each block's height, a measured flag and a 1-based Fenwick tree over the heights. assign
 * and replace reshape the vectors and rebuild the tree in one linear pass. setMeasured and
 * setEstimated change one height and push the difference up the tree. top and blockAt walk the
 * tree in logarithmic time.
 */
#include "view/BlockHeights.h"

#include <algorithm>
#include <bit>

void TBlockHeights::assign(std::vector<int> heights)
{
    FHeights = std::move(heights);
    FMeasured.assign(FHeights.size(), 0);
    rebuildTree();
}

void TBlockHeights::replace(int first, int removed, const std::vector<int>& added)
{
    const auto at = FHeights.erase(FHeights.begin() + first, FHeights.begin() + first + removed);
    FHeights.insert(at, added.begin(), added.end());
    const auto flagsAt = FMeasured.erase(FMeasured.begin() + first, FMeasured.begin() + first + removed);
    // Blocks put in by replace start out estimated.
    FMeasured.insert(flagsAt, added.size(), 0);
    rebuildTree();
}

void TBlockHeights::setMeasured(int block, int height)
{
    FMeasured[block] = 1;
    change(block, height);
}

void TBlockHeights::setEstimated(int block, int height)
{
    FMeasured[block] = 0;
    change(block, height);
}

void TBlockHeights::change(int block, int height)
{
    const qint64 change = height - FHeights[block];
    FHeights[block] = height;
    if (change == 0) {
        return;
    }
    // Block k is tree node k+1, and i & (~i + 1) is i's lowest set bit, so a change to block 2
    // updates nodes 3, 4, 8 and so on.
    for (std::size_t i = std::size_t(block) + 1; i < FTree.size(); i += i & (~i + 1)) {
        FTree[i] += change;
    }
}

qint64 TBlockHeights::top(int block) const
{
    qint64 sum = 0;
    // For block 6 this adds node 6 (blocks 4 and 5) and node 4 (blocks 0 to 3).
    for (std::size_t i = std::size_t(block); i > 0; i -= i & (~i + 1)) {
        sum += FTree[i];
    }
    return sum;
}

int TBlockHeights::blockAt(qint64 y) const
{
    // Descend the tree: `found` counts the blocks that end at or above y.
    const std::size_t n = FHeights.size();
    std::size_t found = 0;
    qint64 rest = y;
    // With heights 10, 20 and 30 and y of 25, node 2 (30) is too much and node 1 (10) fits, so
    // block 1 is found; a y at or past the total ends at the last block.
    for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
        const std::size_t next = found + step;
        if (next <= n && FTree[next] <= rest) {
            found = next;
            rest -= FTree[next];
        }
    }
    return static_cast<int>(std::min(found, n - 1));
}

void TBlockHeights::rebuildTree()
{
    FTree.assign(FHeights.size() + 1, 0);
    for (std::size_t i = 1; i < FTree.size(); ++i) {
        FTree[i] += FHeights[i - 1];
        // Each node passes its finished sum to its parent, which has a larger index and so is
        // visited later.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent < FTree.size()) {
            FTree[parent] += FTree[i];
        }
    }
}
