#pragma once

#include <optional>
#include <set>
#include <vector>

class TBlockLayouts;
class TParagraphIndex;

// A page of the text: the lines from `start` (the first character of its
// first line) up to `end`, where the next page starts. The last page ends
// past the text's last line start (TPageMap::textEnd()), since a text
// ending with a line break has an empty last line at its very end.
struct TPage {
    int start = 0;
    int end = 0;
    bool operator==(const TPage&) const = default;
};

// Cuts the laid-out text into pages of whole lines. Every page start found
// is kept, and a page always runs to the next start known, so the pages
// partition the text: turning forward and back again meets the same pages,
// and no line is cut, skipped or shown twice. A page is filled forward from
// a known start, or backward from the page after it; a chapter start, when
// chapters break pages, always begins one.
//
// Pages are counted from the nearest start known before them; one farther
// than a few pages from any becomes a start itself, so a jump into the
// middle of a book of one 20-million-character paragraph costs no more
// than a jump to its top.
class TPageMap {
public:
    TPageMap(const TParagraphIndex& index, TBlockLayouts& layouts);

    // The room for lines, in pixels; a change forgets the pages.
    void setHeight(int height);
    int height() const { return FHeight; }
    // Positions each of which must begin a page, in any order; the page
    // begins with the line holding it.
    void setBreaks(std::vector<int> positions);
    // Forgets every page: the lines moved.
    void clear();

    // Past every line start: the end of the last page.
    int textEnd() const;
    // The first character of the line holding `position`.
    int lineStart(int position);
    TPage pageAt(int position);
    // The page after or before; none at the ends of the text.
    std::optional<TPage> next(const TPage& page);
    std::optional<TPage> previous(const TPage& page);

    // Page starts known in [from, to).
    int knownStarts(int from, int to) const;

    // A line of a page: its block, its number in the block's layout, and its
    // top in pixels from the top of the page.
    struct TLine {
        int block = 0;
        int line = 0;
        int top = 0;
    };
    std::vector<TLine> lines(const TPage& page);
    // Where a line of a page starts in the text.
    int startOf(const TLine& line);

private:
    struct TCursor {
        int block = 0;
        int line = 0;
    };

    TCursor locate(int position);
    int startOf(const TCursor& cursor);
    // The next line and the pixels from the top of this one to its top;
    // none after the last line.
    std::optional<TCursor> after(const TCursor& cursor, int* step);
    std::optional<TCursor> before(const TCursor& cursor, int* step);
    bool fits(int top) const;

    int fillForward(int start, int limit);
    int fillBackward(int end, int floor);
    int nextBound(int start);
    int previousBound(int start);
    void remember(int start);

    const TParagraphIndex& FIndex;
    TBlockLayouts& FLayouts;
    int FHeight = 1;
    std::set<int> FStarts;
    std::vector<int> FBreaks; // sorted
};
