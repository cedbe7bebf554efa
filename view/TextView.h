#pragma once

#include <QString>

#include "view/ParagraphIndex.h"

class QColor;
class QRect;
class QFont;
class QMenu;
class QScrollBar;
class QWidget;
struct TReadingLayout;

// The reading view as the main window and the display controller see it.
// Positions are 0-based indexes of UTF-16 units into text(), so a bookmark
// saved as a position finds the same place again.
class TTextView {
public:
    virtual ~TTextView() = default;

    // The widget to place in a layout.
    virtual QWidget* widget() = 0;

    // Bracket around replacing the whole text, so the view paints once.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

    virtual void clear() = 0;
    // Shown as plain text, caret at the start.
    virtual void setText(const QString& text) = 0;
    // The same with the text's paragraph index built beforehand, off the
    // window's thread: a whole book's takes longer than a frame. A view that
    // keeps no such index ignores it.
    virtual void setIndexedText(const QString& text, TParagraphIndex /*index*/) { setText(text); }
    virtual QString text() const = 0;
    virtual int textLength() const = 0;

    // The caret, or the first selected character.
    virtual int selStart() const = 0;
    // Moves the caret and collapses the selection; past the end means the end.
    virtual void setSelStart(int position) = 0;
    // Extends the selection from its start by `length` characters.
    virtual void setSelLength(int length) = 0;
    virtual QString selectedText() const = 0;

    // The first character of the line at the top of the view: where the
    // reader is, as a remembered reading position keeps it.
    virtual int topPosition() const = 0;
    // Shows the line holding `position` at the top, as far as the end of the
    // text allows, with the caret there; past the end means the end.
    virtual void setTopPosition(int position) = 0;

    // The caret's rectangle in widget() coordinates, null while it is off
    // the screen; a dialog keeps clear of it.
    virtual QRect caretRect() const = 0;

    // Index of the first occurrence of `what` at or after `start` that lies
    // within `length` characters, ignoring letter case; -1 when there is none.
    virtual int findText(const QString& what, int start, int length) const = 0;

    // A stretch shown over `color`, such as the sentence read aloud; a
    // length of 0 takes it away. The selection is drawn over it.
    virtual void setMark(int position, int length, const QColor& color) = 0;
    // The first character of the first line not wholly on screen: the
    // text from topPosition() up to here is what the reader sees.
    virtual int bottomPosition() const = 0;

    // When true the selection is not highlighted while the view lacks the
    // focus; while false, moving the selection scrolls it into view.
    virtual void setHideSelection(bool hide) = 0;
    virtual void setViewFocus() = 0;

    virtual void setViewFont(const QFont& font) = 0;
    virtual void setFontColor(const QColor& color) = 0;
    virtual void setBackColor(const QColor& color) = 0;
    virtual QColor fontColor() const = 0;
    virtual QColor backColor() const = 0;
    // Line and paragraph spacing, margins and first-line indent; the
    // reading position stays where it was.
    virtual void setReadingLayout(const TReadingLayout& layout) = 0;

    // Where key presses such as an automatic Page Down are delivered.
    virtual QWidget* keyTarget() = 0;

    // The separate vertical scroll bar: its position is the view's vertical
    // scroll position (0 = top) and moving it scrolls the view.
    virtual void attachScrollBar(QScrollBar* bar) = 0;

    // The menu shown on a right click in the view.
    virtual void setContextMenu(QMenu* menu) = 0;
};
