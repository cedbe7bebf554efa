/*
 * Turns a block's selection and mark into format ranges relative to the block. It also paints the
 * two decorations that are not character formats: a one-space blank after the last line for a
 * selected break, and the preedit text at the caret.
 */
#include "view/BlockDecorations.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <algorithm>

QList<QTextLayout::FormatRange> TBlockDecorations::Ranges(int start, int contentEnd) const
{
    QList<QTextLayout::FormatRange> ranges;
    const auto add = [&](const TRange& range, const QTextCharFormat& format) {
        // Only a non-empty range that overlaps [start, contentEnd) is kept.
        if (range.From < contentEnd && range.To > start && range.From < range.To) {
            // Clips the range to the content and shifts it to block offsets: start 100, contentEnd
            // 150 and a range of 90..120 give from 0, length 20.
            const int from = std::max(range.From, start) - start;
            const int to = std::min(range.To, contentEnd) - start;
            ranges.append({from, to - from, format});
        }
    };
    QTextCharFormat marked;
    marked.setBackground(MarkColor);
    // The mark is appended first, so the selection comes after it in the list where the two
    // overlap.
    add(Mark, marked);
    add(Selection, Selected);
    return ranges;
}

void PaintBreakBlank(QPainter& painter, const QTextLayout& layout, QPointF origin, const QFont& font, const QBrush& brush)
{
    // The layout must already have at least one line; the blank starts where that line's text
    // ends.
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const QRectF mark(origin.x() + last.x() + last.naturalTextWidth(), origin.y() + last.y(),
                      QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')), last.height());
    painter.fillRect(mark, brush);
}

void PaintPreedit(QPainter& painter, const QTextLayout& layout, QPointF origin, int cursor, const QString& preedit,
                  const QFont& font, const QColor& background)
{
    const QTextLine line = layout.lineForTextPosition(cursor);
    const QPointF at(origin.x() + line.cursorToX(cursor), origin.y() + line.y());
    const QRectF box(at, QSizeF(QFontMetricsF(font).horizontalAdvance(preedit), line.height()));
    painter.fillRect(box, background);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
}
