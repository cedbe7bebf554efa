#pragma once

#include <vector>

// Positions in the text a file holds (source) and in the text shown from it
// (shown), where stretches were replaced by stretches of another length or
// removed. Everything outside those stretches is kept in order, one
// character for one, so a map of a book converted almost character for
// character is a handful of entries.
class TPositionMap {
public:
    // A stretch [SourceStart, SourceEnd) shown as [ShownStart, ShownEnd).
    struct TChange {
        int SourceStart;
        int SourceEnd;
        int ShownStart;
        int ShownEnd;
    };

    // Every position kept: the map of a text shown as it is.
    TPositionMap() = default;

    // A position inside a changed stretch maps to the character at the same
    // offset in what replaced it, or its last one; inside a removed stretch,
    // to the first character kept after it. The ends map to each other.
    int toShown(int source) const;
    int toSource(int shown) const;

    bool isIdentity() const { return FChanges.empty(); }
    const std::vector<TChange>& changes() const { return FChanges; }
    int sourceLength() const { return FSourceLength; }
    int shownLength() const { return FShownLength; }

    // Builds a map from the start of the text on, stretch by stretch.
    class TBuilder {
    public:
        // `source` characters shown as `shown` characters; equal lengths
        // count as kept, position for position.
        void add(int source, int shown);
        void keep(int length) { add(length, length); }
        // The whole of `part` after what was added so far.
        void append(const TPositionMap& part);
        int sourceLength() const { return FSource; }
        int shownLength() const { return FShown; }
        TPositionMap take();

    private:
        std::vector<TChange> FChanges;
        int FSource = 0;
        int FShown = 0;
    };

private:
    std::vector<TChange> FChanges;
    int FSourceLength = 0;
    int FShownLength = 0;
};
