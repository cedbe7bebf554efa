#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "view/BlockHeights.h"
#include "view/ParagraphIndex.h"

class QTextLayout;
class QTextLine;

// Lays out the blocks of the text one at a time, on demand, and keeps the
// layouts of the blocks used last. Every other block has an estimated height
// (its length over the characters a line holds, in lines), and that figure
// is refined from the blocks laid out so far.
//
// Every line stands on a row of the same pitch, taken from the chosen font
// times the line spacing, with its baseline at the same place in the row,
// so a character drawn from a taller fallback face does not push its line
// down. A paragraph ends with the paragraph spacing below its last row.
//
// A paragraph longer than a block is cut into several; the layouts move
// each cut to where a line of the block before wraps, so the paragraph
// flows on across the cut. Near the paragraph's start every cut follows the
// lines from there. Deep in a huge paragraph, a block laid out first keeps
// its start and the cut after it follows its lines, or, when the block after
// it is already on show, its own start moves until its last line is full;
// where such blocks meet the lines from the paragraph's start, they are laid
// out again to follow them.
class TBlockLayouts {
public:
    TBlockLayouts(const QString& text, TParagraphIndex& index);
    ~TBlockLayouts();

    // Each of these forgets every layout and measurement.
    void setFont(const QFont& font);
    void setWidth(int width);
    void setFirstLineIndent(bool indent);
    void reset();
    // Spacing changes keep the layouts and move their lines.
    void setSpacing(double lineSpacing, double paragraphSpacing);

    const QFont& font() const { return FFont; }
    int width() const { return FWidth; }

    // After an edit: the changed blocks lose their layouts and are
    // estimated again, as are the measurements of the others' positions.
    void replaceBlocks(const TBlockChange& change);

    // The block laid out with its lines on rows from 0 down. The reference
    // stays valid until trim() or any of the calls above.
    QTextLayout& layout(int block);
    // The block that holds `position`, laid out. Laying out a block of a
    // long paragraph may move its cuts, so ask this before reading where
    // the block starts.
    int blockAt(int position);
    // The block's measured height; lays it out when needed.
    int height(int block);
    const TBlockHeights& heights() const { return FHeights; }
    // The pitch of the rows, and the top of a row within its block.
    int lineHeight() const { return FPitch; }
    int lineTop(int line) const { return line * FPitch; }

    // True once the sample of laid-out lines has doubled since the last
    // refinement; refineEstimates() then estimates again and is true when
    // that changed the heights. It costs a pass over all blocks.
    bool refinementDue() const;
    bool refineEstimates();
    // Whether blocks laid out on their own deep in a paragraph now meet the
    // lines that come from its start; realign() then forgets them, to be
    // laid out again in line. Both invalidate references like trim().
    bool realignPending() const { return FRealignAfter.has_value(); }
    void realign();
    // Drops the least recently used layouts beyond the cache's budget.
    void trim();

private:
    struct TCached {
        std::unique_ptr<QTextLayout> layout;
        int chars = 0;
        quint64 lastUse = 0;
    };

    std::unique_ptr<QTextLayout> createLayout(int block);
    std::unique_ptr<QTextLayout> layOut(int start, int length, bool paragraphStart) const;
    void placeLines(QTextLayout& layout) const;
    qreal blankWidth(QTextLine& line, int blanks) const;
    bool isCached(int block) const;
    bool isSettled(int block) const;
    void settleStart(int block);
    void flowIntoNext(int block);
    void flowFromPrevious(int block);
    void reestimate(int block);
    void probeFont();
    void updateRows();
    int gapAfter(int block) const;
    int estimate(int block) const;
    void setCharsPerLine(double charsPerLine);
    void forget(int block);
    void forgetLayouts();

    const QString& FText;
    TParagraphIndex& FIndex;
    QFont FFont;
    QTextOption FOption;
    int FWidth = 400;
    double FLineSpacing = 1.0;
    double FParagraphSpacing = 0.0;
    bool FIndent = false;

    // From the font: the height of its own line, where the baseline sits in
    // it, and the width of one ideograph.
    int FFontLineHeight = 1;
    qreal FFontAscent = 1;
    qreal FCharWidth = 1;
    // From those and the spacings.
    int FPitch = 1;
    qreal FBaseline = 1;
    int FParagraphGap = 0;

    TBlockHeights FHeights;
    std::unordered_map<int, TCached> FCache;
    // Blocks cut from a paragraph whose start follows the lines from the
    // paragraph's start, so the cut cannot show.
    std::unordered_set<int> FSettled;
    std::optional<int> FRealignAfter;
    qint64 FCachedChars = 0;
    quint64 FUseCounter = 0;

    double FCharsPerLine = 1;
    // The same in fixed point (2^32 / characters per line): estimating
    // 300,000 blocks must not take a frame.
    quint64 FLinesPerChar = 1;
    // Laid-out lines since the last reset; "full" lines are all but the last
    // of a block and show how many characters a line holds.
    qint64 FFullLineChars = 0;
    qint64 FFullLines = 0;
    qint64 FLines = 0;
    qint64 FLinesAtRefinement = 0;
};
