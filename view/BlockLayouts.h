#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>
#include <memory>
#include <unordered_map>

#include "view/BlockHeights.h"
#include "view/ParagraphIndex.h"

class QTextLayout;

// Lays out the blocks of the text one at a time, on demand, and keeps the
// layouts of the blocks used last. Every other block has an estimated height
// (its length over the characters a line holds, times the line height), and
// both figures are refined from the blocks laid out so far.
class TBlockLayouts {
public:
    TBlockLayouts(const QString& text, const TParagraphIndex& index);
    ~TBlockLayouts();

    // Each of these forgets every layout and measurement.
    void setFont(const QFont& font);
    void setWidth(int width);
    void reset();

    const QFont& font() const { return FFont; }
    int width() const { return FWidth; }

    // After an edit: the changed blocks lose their layouts and are
    // estimated again, as are the measurements of the others' positions.
    void replaceBlocks(const TBlockChange& change);

    // The block laid out with its lines at whole-pixel positions from 0 down.
    // The reference stays valid until trim() or any of the calls above.
    QTextLayout& layout(int block);
    // The block's measured height; lays it out when needed.
    int height(int block);
    const TBlockHeights& heights() const { return FHeights; }
    int lineHeight() const;

    // True once the sample of laid-out lines has doubled since the last
    // refinement; refineEstimates() then estimates again and is true when
    // that changed the heights. It costs a pass over all blocks.
    bool refinementDue() const;
    bool refineEstimates();
    // Drops the least recently used layouts beyond the cache's budget.
    void trim();

private:
    struct TCached {
        std::unique_ptr<QTextLayout> layout;
        quint64 lastUse = 0;
    };

    std::unique_ptr<QTextLayout> createLayout(int block);
    void probeFont();
    int estimate(int block) const;
    void setEstimateFactors(double charsPerLine, double lineHeight);
    void forgetLayouts();

    const QString& FText;
    const TParagraphIndex& FIndex;
    QFont FFont;
    QTextOption FOption;
    int FWidth = 400;

    TBlockHeights FHeights;
    std::unordered_map<int, TCached> FCache;
    qint64 FCachedChars = 0;
    quint64 FUseCounter = 0;

    double FCharsPerLine = 1;
    double FLineHeight = 1;
    // The same two in fixed point (2^32 / characters per line and line
    // height * 2^16): estimating 300,000 blocks must not take a frame.
    quint64 FLinesPerChar = 1;
    quint64 FLineHeightFixed = 1;
    // Laid-out lines since the last reset; "full" lines are all but the last
    // of a block and show how many characters a line holds.
    qint64 FFullLineChars = 0;
    qint64 FFullLines = 0;
    qint64 FLines = 0;
    qint64 FLinesHeight = 0;
    qint64 FLinesAtRefinement = 0;
};
