/*
 * Keeps the scroll position as a top block plus a pixel offset into it, and from that derives
 * pixels, anchors, visible text and page distances by walking block heights one block at a time.
 * Only pixel and scrollTo read the running totals of heights(). Each move ends in clampToEnd,
 * which pulls the top back when less than a viewport's height of text would remain below it.
 * anchor and restore keep the same line at the top across changes of height.
 */
#include "view/ViewportPosition.h"

#include <QTextLayout>
#include <QtMath>
#include <algorithm>

#include "view/BlockLayouts.h"
#include "view/ParagraphIndex.h"
#include "view/TextNavigator.h"

namespace {

// Targets up to this many viewport heights away count as near.
constexpr int NearScreens = 2;

// Where the line's row ends within its block: the last row takes the
// paragraph spacing below it too.
int lineBottom(const TBlockLayouts& layouts, const QTextLayout& layout, int line, int blockHeight)
{
    return line + 1 < layout.lineCount() ? layouts.lineTop(line + 1) : blockHeight;
}

// The line covering `y` (relative to the block), the last one below it.
QTextLine lineAtY(const TBlockLayouts& layouts, const QTextLayout& layout, int y)
{
    return layout.lineAt(std::clamp(y / layouts.lineHeight(), 0, layout.lineCount() - 1));
}

} // namespace

TViewportPosition::TViewportPosition(const TParagraphIndex& index, TBlockLayouts& layouts,
                                     const TTextNavigator& navigator)
    : FIndex(index)
    , FLayouts(layouts)
    , FNavigator(navigator)
{
}

qint64 TViewportPosition::pixel() const
{
    return FLayouts.heights().top(FTopBlock) + FTopOffset;
}

void TViewportPosition::scrollBy(qint64 delta)
{
    qint64 offset = FTopOffset + delta;
    const int last = FIndex.blockCount() - 1;
    if (delta >= 0) {
        // Whole blocks are passed while the offset reaches beyond them, stopping at the last
        // block: offset 10, delta 50 and blocks of 30 and 40 px leave offset 30 in the second
        // block.
        while (FTopBlock < last && offset >= FLayouts.height(FTopBlock)) {
            offset -= FLayouts.height(FTopBlock);
            ++FTopBlock;
        }
        offset = std::min<qint64>(offset, FLayouts.height(FTopBlock));
    } else {
        // Going back, the offset borrows earlier blocks' heights until it is no longer negative,
        // or it stops at 0.
        while (offset < 0 && FTopBlock > 0) {
            --FTopBlock;
            offset += FLayouts.height(FTopBlock);
        }
        offset = std::max<qint64>(offset, 0);
    }
    FTopOffset = static_cast<int>(offset);
    clampToEnd();
}

void TViewportPosition::scrollTo(qint64 pixel)
{
    if (pixel <= 0) {
        setTop(0, 0);
        return;
    }
    const int block = FLayouts.heights().blockAt(pixel);
    const qint64 offset = pixel - FLayouts.heights().top(block);
    // Measuring the block may find it shorter than its estimate.
    setTop(block, static_cast<int>(std::min<qint64>(offset, FLayouts.height(block) - 1)));
}

void TViewportPosition::scrollToEnd()
{
    // From the last block up, at least one of them: a viewport of no height
    // stands at the bottom of the last block, not past it.
    int block = FIndex.blockCount() - 1;
    qint64 covered = FLayouts.height(block);
    while (block > 0 && covered < FHeight) {
        --block;
        covered += FLayouts.height(block);
    }
    if (covered < FHeight) {
        FTopBlock = FTopOffset = 0;
    } else {
        FTopBlock = block;
        // The offset leaves exactly FHeight pixels down to the text's end: blocks of 50 and 80 px
        // under a 100 px viewport give block 0, offset 30.
        FTopOffset = static_cast<int>(covered - FHeight);
    }
}

void TViewportPosition::setTop(int block, int offset)
{
    FTopBlock = std::clamp(block, 0, FIndex.blockCount() - 1);
    FTopOffset = std::max(offset, 0);
    clampToEnd();
}

void TViewportPosition::clampToEnd()
{
    // Stops as soon as a viewport's worth of text lies below the top, so an ordinary position
    // reads only a few blocks.
    qint64 shown = -FTopOffset;
    for (int block = FTopBlock; block < FIndex.blockCount(); ++block) {
        shown += FLayouts.height(block);
        if (shown >= FHeight) {
            return;
        }
    }
    scrollToEnd();
}

std::optional<int> TViewportPosition::blockTop(int block, int limit) const
{
    qint64 y = -FTopOffset;
    // Walks toward `block` and gives up once the distance passes `limit`, so a far block is not
    // walked all the way.
    if (block >= FTopBlock) {
        for (int b = FTopBlock; b < block; ++b) {
            y += FLayouts.height(b);
            if (y > limit) {
                return std::nullopt;
            }
        }
    } else {
        for (int b = FTopBlock - 1; b >= block; --b) {
            y -= FLayouts.height(b);
            if (y < -limit) {
                return std::nullopt;
            }
        }
    }
    return static_cast<int>(y);
}

TTextAnchor TViewportPosition::anchor() const
{
    const QTextLine line = lineAtY(FLayouts, FLayouts.layout(FTopBlock), FTopOffset);
    // The line's first character and how far into that line the top lies; both stay meaningful
    // when block heights change.
    return {FIndex.blockStart(FTopBlock) + line.textStart(), FTopOffset - FLayouts.lineTop(line.lineNumber())};
}

void TViewportPosition::restore(const TTextAnchor& anchor)
{
    int block = 0;
    const QTextLine line = FNavigator.lineOf(anchor.position, &block);
    // Kept within one line height, so an anchor taken under taller lines stays inside its line.
    const int intoLine = std::clamp(anchor.intoLine, 0, std::max(0, FLayouts.lineHeight() - 1));
    FTopBlock = block;
    FTopOffset = FLayouts.lineTop(line.lineNumber()) + intoLine;
    clampToEnd();
}

void TViewportPosition::ensureVisible(int position)
{
    int block = 0;
    const QTextLine line = FNavigator.lineOf(position, &block);
    const int lineTop = FLayouts.lineTop(line.lineNumber());
    const int lineHeight = FLayouts.lineHeight();
    const std::optional<int> top = blockTop(block, NearScreens * FHeight);
    if (!top) {
        // A block more than two viewports away puts its line at the top.
        setTop(block, lineTop);
    } else if (*top + lineTop < 0) {
        scrollBy(*top + lineTop);
    } else if (*top + lineTop + lineHeight > FHeight) {
        // A line taller than the viewport shows its top.
        scrollBy(std::min(*top + lineTop + lineHeight - FHeight, *top + lineTop));
    }
}

int TViewportPosition::pageDownDistance() const
{
    int top = -FTopOffset;
    for (int block = FTopBlock; block < FIndex.blockCount() && top < FHeight; ++block) {
        const QTextLayout& layout = FLayouts.layout(block);
        const int blockHeight = FLayouts.height(block);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const int lineTop = top + FLayouts.lineTop(i);
            if (lineTop < FHeight && top + lineBottom(FLayouts, layout, i, blockHeight) > FHeight) {
                // The first line cut by the bottom edge becomes the next page's top; if that line
                // already starts at or above the top, a full viewport is scrolled so the page
                // still advances.
                return lineTop > 0 ? lineTop : FHeight;
            }
        }
        top += blockHeight;
    }
    return FHeight;
}

int TViewportPosition::pageUpDistance() const
{
    const QTextLayout& layout = FLayouts.layout(FTopBlock);
    const int blockHeight = FLayouts.height(FTopBlock);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const int lineTop = FLayouts.lineTop(i) - FTopOffset;
        const int bottom = lineBottom(FLayouts, layout, i, blockHeight) - FTopOffset;
        // The line cut by the top edge is brought to the bottom: scrolling up by the room below it
        // puts its bottom at the viewport's bottom. Only the top block is searched.
        if (lineTop < 0 && bottom > 0 && FHeight - bottom > 0) {
            return FHeight - bottom;
        }
    }
    return FHeight;
}

int TViewportPosition::bottomPosition() const
{
    const int last = FIndex.blockCount() - 1;
    if (last < 0) {
        return 0;
    }
    int block = FTopBlock;
    int top = -FTopOffset;
    // Whole blocks that fit are skipped; the last block is searched even when it fits.
    while (block < last && top + FLayouts.height(block) <= FHeight) {
        top += FLayouts.height(block);
        ++block;
    }
    const QTextLayout& layout = FLayouts.layout(block);
    for (int line = 0; line < layout.lineCount(); ++line) {
        if (top + FLayouts.lineTop(line) + FLayouts.lineHeight() > FHeight) {
            return FIndex.blockStart(block) + layout.lineAt(line).textStart();
        }
    }
    // Every line fits, so the position is the next block's start or the text's end.
    return block == last ? FIndex.textLength() : FIndex.blockStart(block + 1);
}

int TViewportPosition::positionAt(qreal x, int y) const
{
    int block = FTopBlock;
    int top = -FTopOffset;
    // A y above the viewport walks up through earlier blocks; a y above the first block gives 0.
    while (y < top && block > 0) {
        --block;
        top -= FLayouts.height(block);
    }
    if (y < top) {
        return 0;
    }
    const int last = FIndex.blockCount() - 1;
    while (block < last && y >= top + FLayouts.height(block)) {
        top += FLayouts.height(block);
        ++block;
    }
    const QTextLine line = lineAtY(FLayouts, FLayouts.layout(block), y - top);
    return FNavigator.snap(FIndex.blockStart(block) + line.xToCursor(x));
}
