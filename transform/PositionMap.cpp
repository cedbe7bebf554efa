/*
 * Maps positions between source and shown text through a list of changed stretches kept in order,
 * found by binary search in either direction. TBuilder produces that list from the start of the
 * text on, merging adjacent changes. take() hands the list over and resets the builder for the
 * next map.
 */
#include "transform/PositionMap.h"

#include <algorithm>

namespace {

// Where `position` lands in the other text, given the change at or before
// it; `from` and `to` pick the change's two sides.
template <int TPositionMap::TChange::*FromStart, int TPositionMap::TChange::*FromEnd,
          int TPositionMap::TChange::*ToStart, int TPositionMap::TChange::*ToEnd>
int Map(const std::vector<TPositionMap::TChange>& changes, int position)
{
    // The last change starting at or before `position` is the one just before the first change
    // that starts after it.
    const auto after = std::upper_bound(changes.begin(), changes.end(), position,
                                        [](int p, const TPositionMap::TChange& c) { return p < c.*FromStart; });
    if (after == changes.begin()) {
        return position;
    }
    const TPositionMap::TChange& change = *(after - 1);
    // Past a change, the position shifts by the difference of its ends. With source [5,8) shown as
    // [5,6), source 10 maps to 10 - 8 + 6 = 8. Source 7, inside that change, maps to 5 + min(2, 0)
    // = 5.
    if (position >= change.*FromEnd) {
        return position - change.*FromEnd + change.*ToEnd;
    }
    const int length = change.*ToEnd - change.*ToStart;
    if (length == 0) {
        return change.*ToEnd;
    }
    return change.*ToStart + std::min(position - change.*FromStart, length - 1);
}

} // namespace

int TPositionMap::toShown(int source) const
{
    using C = TChange;
    return Map<&C::SourceStart, &C::SourceEnd, &C::ShownStart, &C::ShownEnd>(FChanges, source);
}

int TPositionMap::toSource(int shown) const
{
    using C = TChange;
    return Map<&C::ShownStart, &C::ShownEnd, &C::SourceStart, &C::SourceEnd>(FChanges, shown);
}

void TPositionMap::TBuilder::add(int source, int shown)
{
    if (source != shown) {
        // Changes next to each other are one change: no position between
        // them could be mapped any better.
        if (!FChanges.empty() && FChanges.back().SourceEnd == FSource && FChanges.back().ShownEnd == FShown) {
            FChanges.back().SourceEnd += source;
            FChanges.back().ShownEnd += shown;
        } else {
            FChanges.push_back({FSource, FSource + source, FShown, FShown + shown});
        }
    }
    FSource += source;
    FShown += shown;
}

void TPositionMap::TBuilder::append(const TPositionMap& part)
{
    // `kept` is where the previous change of `part` ended in its source, so the gap up to the next
    // change is kept. Positions shift by what was added before, since add() counts from FSource.
    int kept = 0;
    for (const TChange& change : part.FChanges) {
        keep(change.SourceStart - kept);
        add(change.SourceEnd - change.SourceStart, change.ShownEnd - change.ShownStart);
        kept = change.SourceEnd;
    }
    keep(part.FSourceLength - kept);
}

TPositionMap TPositionMap::TBuilder::take()
{
    TPositionMap map;
    map.FChanges = std::move(FChanges);
    map.FSourceLength = FSource;
    map.FShownLength = FShown;
    // Resets the builder so it can start a new map.
    FChanges.clear();
    FSource = FShown = 0;
    return map;
}
