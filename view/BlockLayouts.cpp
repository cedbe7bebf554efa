#include "view/BlockLayouts.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Enough for several screens of text at any font size; a block holds at
// most a few thousand characters.
constexpr qint64 CacheBudgetChars = 128 * 1024;
// Changes smaller than this are not worth moving the scroll bar's thumb.
constexpr double RefineThreshold = 0.01;
// Moving a block's start until its last line is full settles at once for
// Chinese; text of mixed widths gets a few more tries, then stays as it is.
constexpr int MaxAlignAttempts = 4;
// A block this close to its paragraph's start follows the lines from there
// (a quarter of a millisecond each); farther in, it keeps its own start.
constexpr int MaxChainBlocks = 16;
// A line is full when not even one ideograph more would fit.
constexpr qreal FullLineSlack = 1.0;
// The first-line indent, in ideographs.
constexpr qreal IndentChars = 2.0;

int leadingBlanks(const QString& text)
{
    int blanks = 0;
    while (blanks < text.size() && text[blanks].isSpace()) {
        ++blanks;
    }
    return blanks;
}

} // namespace

TBlockLayouts::TBlockLayouts(const QString& text, TParagraphIndex& index)
    : FText(text)
    , FIndex(index)
{
    FOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    reset();
}

TBlockLayouts::~TBlockLayouts() = default;

void TBlockLayouts::setFont(const QFont& font)
{
    FFont = font;
    reset();
}

void TBlockLayouts::setWidth(int width)
{
    // Narrower than a few characters, every block would become a tower of
    // one-character lines; keep a floor.
    const int usable = std::max(width, 16);
    if (usable != FWidth) {
        FWidth = usable;
        reset();
    }
}

void TBlockLayouts::setFirstLineIndent(bool indent)
{
    if (indent != FIndent) {
        FIndent = indent;
        reset();
    }
}

void TBlockLayouts::reset()
{
    FIndex.restoreCuts();
    forgetLayouts();
    probeFont();
    FFullLineChars = FFullLines = FLines = FLinesAtRefinement = 0;
    std::vector<int> estimates(FIndex.blockCount());
    for (int i = 0; i < FIndex.blockCount(); ++i) {
        estimates[i] = estimate(i);
    }
    FHeights.assign(std::move(estimates));
}

void TBlockLayouts::setSpacing(double lineSpacing, double paragraphSpacing)
{
    if (lineSpacing == FLineSpacing && paragraphSpacing == FParagraphSpacing) {
        return;
    }
    const int oldPitch = FPitch;
    const int oldGap = FParagraphGap;
    FLineSpacing = lineSpacing;
    FParagraphSpacing = paragraphSpacing;
    updateRows();
    for (auto& [block, cached] : FCache) {
        placeLines(*cached.layout);
    }
    // A measured height is whole rows and the gap, so it converts exactly.
    FHeights.recompute([&](int block, int height, bool measured) {
        if (!measured) {
            return estimate(block);
        }
        const bool gap = FIndex.breakLength(block) > 0;
        const int rows = (height - (gap ? oldGap : 0)) / oldPitch;
        return rows * FPitch + gapAfter(block);
    });
}

void TBlockLayouts::replaceBlocks(const TBlockChange& change)
{
    // Cached layouts are keyed by block number, which an edit shifts.
    forgetLayouts();
    std::vector<int> added(change.added);
    for (int i = 0; i < change.added; ++i) {
        added[i] = estimate(change.first + i);
    }
    FHeights.replace(change.first, change.removed, added);
}

QTextLayout& TBlockLayouts::layout(int block)
{
    auto found = FCache.find(block);
    if (found == FCache.end() || !found->second.layout) {
        // Laid out before it is cached: the cuts around it follow the
        // blocks that are cached, not this one.
        std::unique_ptr<QTextLayout> created = createLayout(block);
        TCached& cached = FCache[block];
        cached.layout = std::move(created);
        cached.chars = FIndex.contentLength(block) + 1;
        FCachedChars += cached.chars;
        found = FCache.find(block);
    }
    found->second.lastUse = ++FUseCounter;
    return *found->second.layout;
}

int TBlockLayouts::blockAt(int position)
{
    // A block laid out settles its own start and the cut after it; its
    // neighbour, laid out next, keeps both. So this ends in a few steps.
    int block = FIndex.blockAt(position);
    for (int step = 0; step < 4; ++step) {
        layout(block);
        const int settled = FIndex.blockAt(position);
        if (settled == block) {
            break;
        }
        block = settled;
    }
    return block;
}

int TBlockLayouts::height(int block)
{
    if (!FHeights.isMeasured(block)) {
        layout(block);
    }
    return FHeights.height(block);
}

bool TBlockLayouts::refinementDue() const
{
    return FLines >= 8 && FLines >= 2 * FLinesAtRefinement;
}

bool TBlockLayouts::refineEstimates()
{
    if (!refinementDue()) {
        return false;
    }
    FLinesAtRefinement = FLines;
    if (FFullLines == 0) {
        return false;
    }
    const double charsPerLine = double(FFullLineChars) / double(FFullLines);
    if (std::abs(charsPerLine - FCharsPerLine) <= RefineThreshold * FCharsPerLine) {
        return false;
    }
    setCharsPerLine(charsPerLine);
    FHeights.reestimate([this](int block) { return estimate(block); });
    return true;
}

void TBlockLayouts::realign()
{
    if (!FRealignAfter) {
        return;
    }
    // The meeting block too: its last line ends where the other began.
    const int meeting = *FRealignAfter;
    FRealignAfter.reset();
    for (int block = meeting; block < FIndex.blockCount() && isCached(block); ++block) {
        if (block > meeting && (!FIndex.joinedToNext(block - 1) || isSettled(block))) {
            break;
        }
        forget(block);
        FHeights.setEstimated(block, estimate(block));
    }
}

void TBlockLayouts::trim()
{
    if (FCachedChars <= CacheBudgetChars) {
        return;
    }
    std::vector<std::pair<quint64, int>> byAge;
    byAge.reserve(FCache.size());
    for (const auto& [block, cached] : FCache) {
        byAge.emplace_back(cached.lastUse, block);
    }
    std::sort(byAge.begin(), byAge.end());
    // Down to half the budget, so trimming does not run on every paint.
    for (const auto& [lastUse, block] : byAge) {
        if (FCachedChars <= CacheBudgetChars / 2) {
            break;
        }
        forget(block);
    }
}

void TBlockLayouts::forget(int block)
{
    FCachedChars -= FCache[block].chars;
    FCache.erase(block);
}

std::unique_ptr<QTextLayout> TBlockLayouts::createLayout(int block)
{
    settleStart(block);
    if (FIndex.joinedToNext(block)) {
        if (!isCached(block + 1)) {
            flowIntoNext(block);
        } else if (isSettled(block) && !isSettled(block + 1)) {
            // The lines from the paragraph's start meet a block laid out on
            // its own; it can follow them once nobody holds its layout.
            FRealignAfter = block;
        } else if (!isSettled(block) && !isCached(block - 1)) {
            flowFromPrevious(block);
        }
    }
    auto layout = layOut(FIndex.blockStart(block), FIndex.contentLength(block), FIndex.startsParagraph(block));
    const int lines = layout->lineCount();
    FHeights.setMeasured(block, lines * FPitch + gapAfter(block));
    FLines += lines;
    if (lines > 1) {
        FFullLines += lines - 1;
        FFullLineChars += layout->lineAt(lines - 1).textStart();
    }
    return layout;
}

std::unique_ptr<QTextLayout> TBlockLayouts::layOut(int start, int length, bool paragraphStart) const
{
    auto layout = std::make_unique<QTextLayout>(FText.mid(start, length), FFont);
    layout->setTextOption(FOption);
    layout->setCacheEnabled(true);
    const bool indent = paragraphStart && FIndent;
    const qreal indentWidth = std::min(IndentChars * FCharWidth, FWidth / 2.0);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(FWidth);
        if (indent && line.lineNumber() == 0) {
            // The paragraph's own blanks hang left of the indent, so every
            // paragraph starts at the same place whatever the file put there.
            const qreal x = indentWidth - blankWidth(line, leadingBlanks(layout->text()));
            line.setLineWidth(FWidth - x);
            line.setPosition(QPointF(x, 0));
        }
    }
    layout->endLayout();
    placeLines(*layout);
    return layout;
}

qreal TBlockLayouts::blankWidth(QTextLine& line, int blanks) const
{
    // Blanks that fill the whole line are measured no further: the text
    // then starts at the indent on the next line anyway.
    return blanks > 0 && blanks < line.textLength() ? line.cursorToX(blanks) : 0;
}

void TBlockLayouts::placeLines(QTextLayout& layout) const
{
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF(line.x(), lineTop(i) + FBaseline - line.ascent()));
    }
}

bool TBlockLayouts::isCached(int block) const
{
    const auto found = FCache.find(block);
    return found != FCache.end() && found->second.layout;
}

bool TBlockLayouts::isSettled(int block) const
{
    return FIndex.startsParagraph(block) || FSettled.contains(block);
}

void TBlockLayouts::settleStart(int block)
{
    int from = block;
    while (!isSettled(from) && block - from < MaxChainBlocks) {
        --from;
    }
    for (int b = from; b < block && isSettled(b); ++b) {
        flowIntoNext(b);
    }
}

void TBlockLayouts::flowIntoNext(int block)
{
    // Lay out a block's worth from this block's start; the cut goes where
    // its last line starts, so that line is continued by the next block.
    // A cached block or its successor keeps the cut its layout has.
    if (isCached(block) || isCached(block + 1)) {
        return;
    }
    if (isSettled(block)) {
        FSettled.insert(block + 1);
    }
    const int start = FIndex.blockStart(block);
    const int end = static_cast<int>(std::min<qint64>(qint64(start) + FIndex.maxBlockLength(), FIndex.contentEnd(block + 1)));
    const auto window = layOut(start, end - start, FIndex.startsParagraph(block));
    if (window->lineCount() < 2) {
        return;
    }
    const int cut = start + window->lineAt(window->lineCount() - 1).textStart();
    if (cut != FIndex.blockStart(block + 1) && FIndex.moveCut(block + 1, cut)) {
        reestimate(block + 1);
    }
}

void TBlockLayouts::flowFromPrevious(int block)
{
    // The next block is on show and keeps its start: this block's start
    // moves on by what its last line holds until that line is full.
    const int end = FIndex.contentEnd(block);
    int start = FIndex.blockStart(block);
    for (int attempt = 0; attempt < MaxAlignAttempts; ++attempt) {
        const auto trial = layOut(start, end - start, false);
        const int lines = trial->lineCount();
        const QTextLine last = trial->lineAt(lines - 1);
        if (lines < 2 || last.naturalTextWidth() + FullLineSlack * FCharWidth > FWidth) {
            break;
        }
        int next = start + last.textLength();
        if (next < FText.size() && FText[next].isLowSurrogate()) {
            ++next;
        }
        if (next >= end) {
            break;
        }
        start = next;
    }
    if (start != FIndex.blockStart(block) && FIndex.moveCut(block, start)) {
        reestimate(block - 1);
    }
}

void TBlockLayouts::reestimate(int block)
{
    // A neighbour that was measured and has left the cache is laid out
    // afresh when it is needed; one still cached was never moved.
    if (!isCached(block)) {
        FHeights.setEstimated(block, estimate(block));
    }
}

void TBlockLayouts::probeFont()
{
    // The chosen font alone sets the rows, whatever faces its fallback
    // draws from. Books are Chinese: one ideograph gives the width of most
    // characters before any block has been measured.
    const QFontMetricsF metrics(FFont);
    FFontAscent = metrics.ascent();
    FFontLineHeight = std::max(1, qCeil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading())));
    FCharWidth = std::max<qreal>(1, metrics.horizontalAdvance(QStringLiteral("\u4E2D")));
    setCharsPerLine(std::floor(FWidth / FCharWidth));
    updateRows();
}

void TBlockLayouts::updateRows()
{
    FPitch = std::max(1, qRound(FFontLineHeight * FLineSpacing));
    // The extra room splits above and below the font's own line.
    FBaseline = (FPitch - FFontLineHeight) / 2 + FFontAscent;
    FParagraphGap = std::max(0, qRound(FFontLineHeight * FParagraphSpacing));
}

int TBlockLayouts::gapAfter(int block) const
{
    return FIndex.breakLength(block) > 0 ? FParagraphGap : 0;
}

void TBlockLayouts::setCharsPerLine(double charsPerLine)
{
    FCharsPerLine = std::max(1.0, charsPerLine);
    FLinesPerChar = static_cast<quint64>(std::ldexp(1.0, 32) / FCharsPerLine);
}

int TBlockLayouts::estimate(int block) const
{
    // A block holds at most a few thousand characters, so the product
    // stays far below 2^64.
    const quint64 length = static_cast<quint64>(FIndex.contentLength(block));
    const quint64 lines = std::max<quint64>(1, (length * FLinesPerChar + 0xFFFFFFFFu) >> 32);
    return static_cast<int>(lines) * FPitch + gapAfter(block);
}

void TBlockLayouts::forgetLayouts()
{
    FRealignAfter.reset();
    FSettled.clear();
    FCache.clear();
    FCachedChars = 0;
}
