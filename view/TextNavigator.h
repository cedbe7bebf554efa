#pragma once

#include <QString>
#include <QTextLayout>
#include <utility>

class TBlockLayouts;
class TParagraphIndex;

// Caret positions in the whole text and the lines they stand on. A caret
// never stands between CR and LF or inside a surrogate pair; across a block
// boundary a step skips the paragraph break as one character.
class TTextNavigator {
public:
    TTextNavigator(const QString& text, const TParagraphIndex& index, TBlockLayouts& layouts);

    // The nearest caret position, before the break or pair unless `forward`.
    int snap(qint64 position, bool forward = false) const;
    // The laid-out line the position stands on, and its block.
    QTextLine lineOf(int position, int* block = nullptr) const;
    // The caret's x within its block's layout.
    qreal xOf(int position) const;

    int next(int position, QTextLayout::CursorMode mode) const;
    int previous(int position, QTextLayout::CursorMode mode) const;
    int lineStart(int position) const;
    int lineEnd(int position) const;
    // The position at x on the line `lines` below (negative: above).
    int lineAway(int position, int lines, qreal x) const;
    // The word around the position as [first, last); empty when none.
    std::pair<int, int> wordAt(int position) const;

private:
    const QString& FText;
    const TParagraphIndex& FIndex;
    TBlockLayouts& FLayouts;
};
