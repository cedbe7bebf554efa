#pragma once

#include <QBrush>
#include <QColor>
#include <QList>
#include <QTextLayout>

class QPainter;

// What a block shows over its glyphs: the selection, a marked stretch (the
// sentence read aloud), the blank that stands for a selected paragraph
// break, and an input method's unfinished text at the caret.
struct TBlockDecorations {
    struct TRange {
        int From = 0;
        int To = 0; // past the end; From == To is nothing
    };

    TRange Selection;
    QTextCharFormat Selected;
    TRange Mark;
    QColor MarkColor;

    // The ranges inside the block from `start` to `contentEnd`, relative to
    // the block; the selection is drawn over the mark.
    QList<QTextLayout::FormatRange> Ranges(int start, int contentEnd) const;
    // Whether the selection runs on past the block's text into its break.
    bool SelectsBreak(int contentEnd) const { return Selection.From <= contentEnd && Selection.To > contentEnd; }
};

// The selected break, as a blank after the block's last line.
void PaintBreakBlank(QPainter& painter, const QTextLayout& layout, QPointF origin, const QFont& font, const QBrush& brush);
// The unfinished text at `cursor` (relative to the block), underlined over
// the background.
void PaintPreedit(QPainter& painter, const QTextLayout& layout, QPointF origin, int cursor, const QString& preedit,
                  const QFont& font, const QColor& background);
