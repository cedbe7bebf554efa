/*
 * Checks TBlockHeights against a plain vector of block heights. The heights are assigned, then
 * edited by random measurements, then a range is replaced, then they are reestimated. After each
 * stage, expectMatches compares the count, each block's top, the total and blockAt lookups with
 * running sums over the vector.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "view/BlockHeights.h"

namespace {

// Checks the sums and the search against plain arithmetic on a copy.
void expectMatches(const TBlockHeights& heights, const std::vector<int>& model)
{
    ASSERT_EQ(heights.count(), int(model.size()));
    qint64 top = 0;
    for (int i = 0; i < int(model.size()); ++i) {
        ASSERT_EQ(heights.top(i), top) << "block " << i;
        // Both the first and the last pixel of block i must map to i; for example, heights 5 and 6
        // put block 1 at 5 through 10.
        ASSERT_EQ(heights.blockAt(top), i);
        ASSERT_EQ(heights.blockAt(top + model[i] - 1), i);
        top += model[i];
    }
    EXPECT_EQ(heights.total(), top);
    // A position past the total gives the last block, and a negative one gives block 0.
    EXPECT_EQ(heights.blockAt(top + 1000), int(model.size()) - 1);
    EXPECT_EQ(heights.blockAt(-5), 0);
}

TEST(BlockHeightsTest, SumsAndSearchFollowMeasurementsAndEdits)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> height(1, 60);
    std::vector<int> model(1000);
    for (int& h : model) {
        h = height(random);
    }
    TBlockHeights heights;
    heights.assign(model);
    expectMatches(heights, model);

    for (int i = 0; i < 300; ++i) {
        const int block = std::uniform_int_distribution<int>(0, int(model.size()) - 1)(random);
        model[block] = height(random);
        heights.setMeasured(block, model[block]);
        EXPECT_TRUE(heights.isMeasured(block));
    }
    expectMatches(heights, model);

    const std::vector<int> added = {5, 6, 7};
    // Blocks 10 to 13 give way to three new ones, so the count drops by one; the model gets the
    // same erase and insert.
    heights.replace(10, 4, added);
    model.erase(model.begin() + 10, model.begin() + 14);
    model.insert(model.begin() + 10, added.begin(), added.end());
    expectMatches(heights, model);
    EXPECT_FALSE(heights.isMeasured(11));

    // Only unmeasured blocks take the estimate, so the model is set to 3 just where isMeasured is
    // false.
    heights.reestimate([](int) { return 3; });
    for (int i = 0; i < heights.count(); ++i) {
        if (!heights.isMeasured(i)) {
            model[i] = 3;
        }
    }
    expectMatches(heights, model);
}

} // namespace
