#include "view/BlockLayouts.h"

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

int layOutLines(QTextLayout& layout, int width)
{
    int y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += qCeil(line.height());
    }
    layout.endLayout();
    return y;
}

} // namespace

TBlockLayouts::TBlockLayouts(const QString& text, const TParagraphIndex& index)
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

void TBlockLayouts::reset()
{
    forgetLayouts();
    probeFont();
    FFullLineChars = FFullLines = FLines = FLinesHeight = FLinesAtRefinement = 0;
    std::vector<int> estimates(FIndex.blockCount());
    for (int i = 0; i < FIndex.blockCount(); ++i) {
        estimates[i] = estimate(i);
    }
    FHeights.assign(std::move(estimates));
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
    TCached& cached = FCache[block];
    if (!cached.layout) {
        cached.layout = createLayout(block);
        FCachedChars += FIndex.contentLength(block) + 1;
    }
    cached.lastUse = ++FUseCounter;
    return *cached.layout;
}

int TBlockLayouts::height(int block)
{
    if (!FHeights.isMeasured(block)) {
        layout(block);
    }
    return FHeights.height(block);
}

int TBlockLayouts::lineHeight() const
{
    return std::max(1, qRound(FLineHeight));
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
    const double charsPerLine = FFullLines > 0 ? double(FFullLineChars) / double(FFullLines) : FCharsPerLine;
    const double lineHeight = double(FLinesHeight) / double(FLines);
    if (std::abs(charsPerLine - FCharsPerLine) <= RefineThreshold * FCharsPerLine
        && std::abs(lineHeight - FLineHeight) <= RefineThreshold * FLineHeight) {
        return false;
    }
    setEstimateFactors(charsPerLine, lineHeight);
    FHeights.reestimate([this](int block) { return estimate(block); });
    return true;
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
        FCachedChars -= FIndex.contentLength(block) + 1;
        FCache.erase(block);
    }
}

std::unique_ptr<QTextLayout> TBlockLayouts::createLayout(int block)
{
    const int start = FIndex.blockStart(block);
    const int length = FIndex.contentLength(block);
    auto layout = std::make_unique<QTextLayout>(FText.mid(start, length), FFont);
    layout->setTextOption(FOption);
    layout->setCacheEnabled(true);
    const int height = layOutLines(*layout, FWidth);
    FHeights.setMeasured(block, height);

    const int lines = layout->lineCount();
    FLines += lines;
    FLinesHeight += height;
    if (lines > 1) {
        const QTextLine last = layout->lineAt(lines - 1);
        FFullLines += lines - 1;
        FFullLineChars += last.textStart();
    }
    return layout;
}

void TBlockLayouts::probeFont()
{
    // Books are Chinese: one ideograph gives the line height and the width
    // of most characters before any block has been measured.
    QTextLayout probe(QStringLiteral("\u4E2D"), FFont);
    probe.setTextOption(FOption);
    const int lineHeight = std::max(1, layOutLines(probe, FWidth));
    const qreal charWidth = probe.lineCount() > 0 ? probe.lineAt(0).naturalTextWidth() : 0;
    setEstimateFactors(charWidth > 0 ? std::floor(FWidth / charWidth) : 1.0, lineHeight);
}

void TBlockLayouts::setEstimateFactors(double charsPerLine, double lineHeight)
{
    FCharsPerLine = std::max(1.0, charsPerLine);
    FLineHeight = std::max(1.0, lineHeight);
    FLinesPerChar = static_cast<quint64>(std::ldexp(1.0, 32) / FCharsPerLine);
    FLineHeightFixed = static_cast<quint64>(std::ldexp(FLineHeight, 16));
}

int TBlockLayouts::estimate(int block) const
{
    // A block holds at most a few thousand characters, so the products stay
    // far below 2^64.
    const quint64 length = static_cast<quint64>(FIndex.contentLength(block));
    const quint64 lines = std::max<quint64>(1, (length * FLinesPerChar + 0xFFFFFFFFu) >> 32);
    return static_cast<int>(std::max<quint64>(1, (lines * FLineHeightFixed + 0x8000u) >> 16));
}

void TBlockLayouts::forgetLayouts()
{
    FCache.clear();
    FCachedChars = 0;
}
