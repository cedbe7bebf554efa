#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

// The pixel height of every block, each either measured (the block has been
// laid out) or estimated, with the sums the scroll bar needs: where a block
// starts, the total height and the block at a given height, each in
// logarithmic time, so a measurement never costs a pass over 300,000 blocks.
class TBlockHeights {
public:
    // Every block estimated.
    void assign(std::vector<int> heights);
    // Blocks [first, first + removed) become the estimated `added`.
    void replace(int first, int removed, const std::vector<int>& added);
    // Gives every block that is still estimated the height `estimate(i)`.
    template <typename Estimate>
    void reestimate(Estimate estimate);
    // Gives every block the height `height(i, oldHeight, measured)`,
    // keeping what is measured measured.
    template <typename Height>
    void recompute(Height height);

    int count() const { return static_cast<int>(FHeights.size()); }
    int height(int block) const { return FHeights[block]; }
    bool isMeasured(int block) const { return FMeasured[block] != 0; }
    void setMeasured(int block, int height);
    // The block's text changed before it was laid out again.
    void setEstimated(int block, int height);

    // The sum of the heights of the blocks before `block`.
    qint64 top(int block) const;
    qint64 total() const { return top(count()); }
    // The block that covers `y`: the last one whose top is at or above it.
    int blockAt(qint64 y) const;

private:
    void change(int block, int height);
    void rebuildTree();

    std::vector<int> FHeights;
    std::vector<std::uint8_t> FMeasured;
    std::vector<qint64> FTree; // Fenwick tree, 1-based
};

template <typename Estimate>
void TBlockHeights::reestimate(Estimate estimate)
{
    recompute([&estimate](int block, int height, bool measured) { return measured ? height : estimate(block); });
}

template <typename Height>
void TBlockHeights::recompute(Height height)
{
    for (int i = 0; i < count(); ++i) {
        FHeights[i] = height(i, FHeights[i], FMeasured[i] != 0);
    }
    rebuildTree();
}
