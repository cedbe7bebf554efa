#include "view/PageMap.h"

#include <QTextLayout>
#include <algorithm>

#include "view/BlockLayouts.h"
#include "view/ParagraphIndex.h"

namespace {

// Farther than this from the nearest page start known, a position starts
// a page of its own rather than have the pages before it laid out: about
// twenty pages of a small font.
constexpr int FarChars = 48 * 1024;

} // namespace

TPageMap::TPageMap(const TParagraphIndex& index, TBlockLayouts& layouts)
    : FIndex(index)
    , FLayouts(layouts)
{
}

void TPageMap::setHeight(int height)
{
    height = std::max(height, 1);
    if (height != FHeight) {
        FHeight = height;
        clear();
    }
}

void TPageMap::setBreaks(std::vector<int> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (positions == FBreaks) {
        return;
    }
    // More breaks only split pages, which keeps every page whole; fewer
    // would leave short pages behind, so the pages are counted again.
    const bool onlyAdded = std::includes(positions.begin(), positions.end(), FBreaks.begin(), FBreaks.end());
    FBreaks = std::move(positions);
    if (!onlyAdded) {
        clear();
    }
}

void TPageMap::clear()
{
    FStarts.clear();
}

int TPageMap::textEnd() const
{
    return FIndex.textLength() + 1;
}

int TPageMap::lineStart(int position)
{
    return startOf(locate(position));
}

TPage TPageMap::pageAt(int position)
{
    const int line = lineStart(position);
    int start = FStarts.contains(line) ? line : previousBound(line + 1);
    if (line - start > FarChars) {
        start = line;
    }
    remember(start);
    for (;;) {
        const int end = fillForward(start, nextBound(start));
        remember(end);
        if (line < end) {
            return {start, end};
        }
        start = end;
    }
}

std::optional<TPage> TPageMap::next(const TPage& page)
{
    if (page.end >= textEnd()) {
        return std::nullopt;
    }
    remember(page.end);
    const int end = fillForward(page.end, nextBound(page.end));
    remember(end);
    return TPage{page.end, end};
}

std::optional<TPage> TPageMap::previous(const TPage& page)
{
    if (page.start <= 0) {
        return std::nullopt;
    }
    remember(page.start);
    const int floor = previousBound(page.start);
    const int start = std::max(floor, fillBackward(page.start, floor));
    remember(start);
    return TPage{start, page.start};
}

int TPageMap::knownStarts(int from, int to) const
{
    if (from >= to) {
        return 0;
    }
    return static_cast<int>(std::distance(FStarts.lower_bound(from), FStarts.lower_bound(to)));
}

std::vector<TPageMap::TLine> TPageMap::lines(const TPage& page)
{
    std::vector<TLine> result;
    std::optional<TCursor> cursor = locate(page.start);
    int top = 0;
    while (cursor) {
        result.push_back({cursor->block, cursor->line, top});
        int step = 0;
        cursor = after(*cursor, &step);
        if (cursor && startOf(*cursor) >= page.end) {
            break;
        }
        top += step;
    }
    return result;
}

int TPageMap::startOf(const TLine& line)
{
    return startOf(TCursor{line.block, line.line});
}

TPageMap::TCursor TPageMap::locate(int position)
{
    position = std::clamp(position, 0, FIndex.textLength());
    const int block = FLayouts.blockAt(position);
    const QTextLayout& layout = FLayouts.layout(block);
    const int offset = std::min(position - FIndex.blockStart(block), FIndex.contentLength(block));
    const QTextLine line = layout.lineForTextPosition(offset);
    return {block, line.isValid() ? line.lineNumber() : std::max(0, layout.lineCount() - 1)};
}

int TPageMap::startOf(const TCursor& cursor)
{
    const QTextLayout& layout = FLayouts.layout(cursor.block);
    const int offset = layout.lineCount() > 0 ? layout.lineAt(cursor.line).textStart() : 0;
    return FIndex.blockStart(cursor.block) + offset;
}

std::optional<TPageMap::TCursor> TPageMap::after(const TCursor& cursor, int* step)
{
    if (cursor.line + 1 < FLayouts.layout(cursor.block).lineCount()) {
        *step = FLayouts.lineTop(cursor.line + 1) - FLayouts.lineTop(cursor.line);
        return TCursor{cursor.block, cursor.line + 1};
    }
    if (cursor.block + 1 >= FIndex.blockCount()) {
        return std::nullopt;
    }
    // The rest of the block's height is the paragraph spacing below it.
    *step = FLayouts.height(cursor.block) - FLayouts.lineTop(cursor.line);
    return TCursor{cursor.block + 1, 0};
}

std::optional<TPageMap::TCursor> TPageMap::before(const TCursor& cursor, int* step)
{
    if (cursor.line > 0) {
        *step = FLayouts.lineTop(cursor.line) - FLayouts.lineTop(cursor.line - 1);
        return TCursor{cursor.block, cursor.line - 1};
    }
    if (cursor.block == 0) {
        return std::nullopt;
    }
    const int block = cursor.block - 1;
    const int last = std::max(0, FLayouts.layout(block).lineCount() - 1);
    *step = FLayouts.height(block) - FLayouts.lineTop(last);
    return TCursor{block, last};
}

bool TPageMap::fits(int top) const
{
    return top + FLayouts.lineHeight() <= FHeight;
}

int TPageMap::fillForward(int start, int limit)
{
    // The first line always goes on the page, however tall it is against
    // the page: a page must move the reader on.
    TCursor cursor = locate(start);
    int top = 0;
    for (;;) {
        int step = 0;
        const std::optional<TCursor> next = after(cursor, &step);
        if (!next) {
            return std::min(limit, textEnd());
        }
        top += step;
        const int nextStart = startOf(*next);
        if (nextStart >= limit) {
            return limit;
        }
        if (!fits(top)) {
            return nextStart;
        }
        cursor = *next;
    }
}

int TPageMap::fillBackward(int end, int floor)
{
    // The page's last line is the one before `end`; lines above it join
    // while all of them still fit, the same test as filling forward.
    std::optional<TCursor> cursor;
    if (end >= textEnd()) {
        cursor = locate(FIndex.textLength());
    } else {
        int step = 0;
        cursor = before(locate(end), &step);
    }
    if (!cursor) {
        return 0;
    }
    int start = startOf(*cursor);
    int height = 0;
    while (start > floor) {
        int step = 0;
        const std::optional<TCursor> previous = before(*cursor, &step);
        if (!previous || !fits(height + step)) {
            break;
        }
        height += step;
        cursor = previous;
        start = startOf(*cursor);
    }
    return start;
}

// The first page start after `start`: one known, the line of a break, or
// the end of the text.
int TPageMap::nextBound(int start)
{
    int bound = textEnd();
    if (const auto known = FStarts.upper_bound(start); known != FStarts.end()) {
        bound = *known;
    }
    for (auto brk = std::upper_bound(FBreaks.begin(), FBreaks.end(), start); brk != FBreaks.end() && *brk < bound;
         ++brk) {
        const int line = lineStart(*brk);
        if (line > start) {
            remember(line);
            return std::min(bound, line);
        }
    }
    return bound;
}

// The last page start before `start`, at least the top of the text.
int TPageMap::previousBound(int start)
{
    int bound = 0;
    if (auto known = FStarts.lower_bound(start); known != FStarts.begin()) {
        bound = *std::prev(known);
    }
    const auto brk = std::lower_bound(FBreaks.begin(), FBreaks.end(), start);
    if (brk != FBreaks.begin() && *std::prev(brk) > bound) {
        const int line = lineStart(*std::prev(brk));
        remember(line);
        bound = std::max(bound, line);
    }
    return bound;
}

void TPageMap::remember(int start)
{
    if (start < textEnd()) {
        FStarts.insert(start);
    }
}
