/*
 * Turns caret moves over the whole text into work on single block layouts. The layouts find a
 * position's block, the index's block start makes the position relative, the block's QTextLayout
 * answers, and the block start is added back. The text, index and layouts are held by reference,
 * so the navigator sees their changes and must not outlive them.
 */
#include "view/TextNavigator.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "view/BlockLayouts.h"
#include "view/ParagraphIndex.h"

TTextNavigator::TTextNavigator(const QString& text, const TParagraphIndex& index, TBlockLayouts& layouts)
    : FText(text)
    , FIndex(index)
    , FLayouts(layouts)
{
}

int TTextNavigator::snap(qint64 position, bool forward) const
{
    const int length = static_cast<int>(FText.size());
    // Clamped in 64 bits before narrowing, so a far-off position lands at 0 or at the text's
    // length.
    const int p = static_cast<int>(std::clamp<qint64>(position, 0, length));
    if (p > 0 && p < length) {
        const QChar before = FText[p - 1];
        const QChar at = FText[p];
        if ((before == QLatin1Char('\r') && at == QLatin1Char('\n')) || (before.isHighSurrogate() && at.isLowSurrogate())) {
            // In "a\r\nb", position 2 lies between CR and LF and becomes 3 going forward or 1
            // going back.
            return forward ? p + 1 : p - 1;
        }
    }
    return p;
}

QTextLine TTextNavigator::lineOf(int position, int* block) const
{
    const int b = FLayouts.blockAt(position);
    if (block) {
        *block = b;
    }
    // Clamped so that a position inside the paragraph break still finds this block's last line.
    const int inBlock = std::clamp(position - FIndex.blockStart(b), 0, FIndex.contentLength(b));
    return FLayouts.layout(b).lineForTextPosition(inBlock);
}

qreal TTextNavigator::xOf(int position) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    // A position inside the break is drawn at the content's end.
    return line.cursorToX(std::min(position, FIndex.contentEnd(block)) - FIndex.blockStart(block));
}

int TTextNavigator::next(int position, QTextLayout::CursorMode mode) const
{
    const int block = FLayouts.blockAt(position);
    const int start = FIndex.blockStart(block);
    const int inBlock = position - start;
    if (inBlock < FIndex.contentLength(block)) {
        return start + FLayouts.layout(block).nextCursorPosition(inBlock, mode);
    }
    // At or past the content end, the step jumps the whole paragraph break to the next block's
    // start, or goes to the text's end after the last block.
    return block + 1 < FIndex.blockCount() ? FIndex.blockStart(block + 1) : static_cast<int>(FText.size());
}

int TTextNavigator::previous(int position, QTextLayout::CursorMode mode) const
{
    const int block = FLayouts.blockAt(position);
    const int start = FIndex.blockStart(block);
    const int inBlock = std::min(position - start, FIndex.contentLength(block));
    if (inBlock > 0) {
        return start + FLayouts.layout(block).previousCursorPosition(inBlock, mode);
    }
    if (block == 0) {
        return 0;
    }
    // After a paragraph break, the step back lands before the break and skips it whole.
    if (FIndex.breakLength(block - 1) > 0) {
        return FIndex.contentEnd(block - 1);
    }
    // A cut inside a long paragraph: step over the character before it.
    const QTextLayout& before = FLayouts.layout(block - 1);
    return FIndex.blockStart(block - 1) + before.previousCursorPosition(FIndex.contentLength(block - 1), mode);
}

int TTextNavigator::lineStart(int position) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    return FIndex.blockStart(block) + line.textStart();
}

int TTextNavigator::lineEnd(int position) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    const int start = FIndex.blockStart(block);
    const int end = line.textStart() + line.textLength();
    const QTextLayout& layout = FLayouts.layout(block);
    if (line.lineNumber() + 1 < layout.lineCount()) {
        // The end of a wrapped line is the start of the next one; stop
        // before its last character so the caret stays on this line.
        return start + layout.previousCursorPosition(end);
    }
    return start + end;
}

int TTextNavigator::lineAway(int position, int lines, qreal x) const
{
    int block = 0;
    int target = lineOf(position, &block).lineNumber() + lines;
    while (target < 0 && block > 0) {
        --block;
        target += FLayouts.layout(block).lineCount();
    }
    // Above the first line, the answer is the text's start.
    if (target < 0) {
        return 0;
    }
    while (target >= FLayouts.layout(block).lineCount()) {
        target -= FLayouts.layout(block).lineCount();
        if (++block == FIndex.blockCount()) {
            return static_cast<int>(FText.size());
        }
    }
    const QTextLine line = FLayouts.layout(block).lineAt(target);
    return snap(FIndex.blockStart(block) + line.xToCursor(x));
}

std::pair<int, int> TTextNavigator::wordAt(int position) const
{
    const int block = FLayouts.blockAt(position);
    const int start = FIndex.blockStart(block);
    const QString blockText = FLayouts.layout(block).text();
    const int inBlock = std::clamp(position - start, 0, static_cast<int>(blockText.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, blockText);
    finder.setPosition(inBlock);
    // At a boundary the word starts here; otherwise the finder backs up to the previous boundary.
    const qsizetype from = finder.isAtBoundary() ? inBlock : finder.toPreviousBoundary();
    finder.setPosition(inBlock);
    const qsizetype to = finder.toNextBoundary();
    // Without a boundary on both sides, the range is empty at the position.
    if (from < 0 || to < 0 || from >= to) {
        return {position, position};
    }
    return {start + static_cast<int>(from), start + static_cast<int>(to)};
}
