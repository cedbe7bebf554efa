/*
 * Tests `TPositionMap` as built from stretches, each a count of source characters and the count of
 * shown characters made from them. A stretch may be kept, removed, grown, shrunk or inserted.
 * `ExpectMapsBothWays` feeds the stretches to the builder, merges them as the map must see them,
 * and checks every source and shown position against the merged stretch it falls in. The stretches
 * come from hand-picked edge cases and from a seeded random run. A map with nothing changed must
 * be an identity.
 */
#include <gtest/gtest.h>

#include <random>

#include "transform/PositionMap.h"

namespace {

// `Changed` is set only by `Merged`; given stretches leave it false.
struct TStretch {
    int Source;
    int Shown;
    bool Changed = false;
};

// Changes that touch are one change: nothing between them can be mapped.
std::vector<TStretch> Merged(const std::vector<TStretch>& stretches)
{
    std::vector<TStretch> merged;
    for (const TStretch& s : stretches) {
        // A stretch counts as changed only by its lengths, so {3, 3} counts as kept.
        const bool changed = s.Source != s.Shown;
        // Empty kept stretches are dropped so they do not split changes. For example, {2, 0}, {0,
        // 0}, {3, 1} merge into one change {5, 1}.
        if (!changed && s.Source == 0) {
            continue;
        }
        if (changed && !merged.empty() && merged.back().Changed) {
            merged.back().Source += s.Source;
            merged.back().Shown += s.Shown;
        } else {
            merged.push_back({s.Source, s.Shown, changed});
        }
    }
    return merged;
}

// Checks the map against the stretches it was built from, position by
// position in both directions.
void ExpectMapsBothWays(const std::vector<TStretch>& given)
{
    TPositionMap::TBuilder builder;
    for (const TStretch& s : given) {
        builder.add(s.Source, s.Shown);
    }
    const std::vector<TStretch> stretches = Merged(given);
    // Both lengths are read before `take()`.
    const int sourceLength = builder.sourceLength();
    const int shownLength = builder.shownLength();
    const TPositionMap map = builder.take();
    // The end of the source must map to the end of the shown text and back again.
    EXPECT_EQ(map.toShown(sourceLength), shownLength);
    EXPECT_EQ(map.toSource(shownLength), sourceLength);
    int source = 0;
    int shown = 0;
    int lastShown = 0;
    for (const TStretch& s : stretches) {
        for (int k = 0; k < s.Source; ++k) {
            const int p = source + k;
            const int q = map.toShown(p);
            // Mapping must keep order: a later source position never maps before an earlier one.
            ASSERT_GE(q, lastShown) << "positions keep their order";
            lastShown = q;
            const int back = map.toSource(q);
            if (s.Source == s.Shown) {
                ASSERT_EQ(q, shown + k);
                ASSERT_EQ(back, p);
            } else if (s.Shown == 0) {
                // Removed: the first character kept after it, both ways.
                ASSERT_EQ(q, shown);
                // Going back from the shown position lands at or after the end of the removed
                // text.
                ASSERT_GE(back, source + s.Source);
            } else {
                // Inside a replacement no single spot is exact, so only the bounds of both
                // stretches are checked.
                ASSERT_GE(q, shown);
                ASSERT_LT(q, shown + s.Shown);
                ASSERT_GE(back, source);
                ASSERT_LT(back, source + s.Source);
            }
        }
        for (int k = 0; k < s.Shown; ++k) {
            const int back = map.toSource(shown + k);
            if (s.Source == s.Shown) {
                ASSERT_EQ(back, source + k);
            } else {
                ASSERT_GE(back, source);
                // Going back may land on the stretch's end (the `<=` check), one past its last
                // source character.
                ASSERT_LE(back, source + s.Source);
            }
        }
        source += s.Source;
        shown += s.Shown;
    }
}

TEST(PositionMap, MapsEdgeCasesBothWays)
{
    const std::vector<std::vector<TStretch>> cases{
        {},
        {{10, 10}},
        {{3, 0}, {10, 10}},          // removed at the start
        {{10, 10}, {3, 0}},          // removed at the end
        {{5, 0}},                    // everything removed
        {{4, 4}, {2, 5}, {4, 4}},    // grown
        {{4, 4}, {5, 2}, {4, 4}},    // shrunk
        {{4, 4}, {0, 3}, {4, 4}},    // inserted
        {{2, 0}, {3, 1}, {1, 1}, {0, 2}, {2, 0}},
    };
    for (const auto& stretches : cases) {
        SCOPED_TRACE(testing::Message() << stretches.size() << " stretches");
        ExpectMapsBothWays(stretches);
    }
}

TEST(PositionMap, MapsRandomStretchesBothWays)
{
    // A fixed seed makes any failing round repeat; `SCOPED_TRACE` names the round.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Up to 29 stretches, each 0 to 5 characters long. Kinds 2 and 3 both give a random shown
        // length, so about half the stretches are replacements, and a few of these come out equal
        // and count as kept.
        std::vector<TStretch> stretches(random() % 30);
        for (TStretch& s : stretches) {
            const int kind = static_cast<int>(random() % 4);
            const int length = static_cast<int>(random() % 6);
            s = kind == 0 ? TStretch{length, length} : kind == 1 ? TStretch{length, 0}
                                                     : TStretch{length, static_cast<int>(random() % 6)};
        }
        SCOPED_TRACE(round);
        ExpectMapsBothWays(stretches);
    }
}

TEST(PositionMap, KeepsNothingForTextShownAsItIs)
{
    TPositionMap::TBuilder builder;
    // Both calls keep lengths, so no entry is needed and every position maps to itself.
    builder.keep(100);
    builder.add(3, 3);
    const TPositionMap map = builder.take();
    EXPECT_TRUE(map.isIdentity());
    EXPECT_EQ(map.toShown(50), 50);
}

} // namespace
