/*
 * Adapts QPlainTextEdit to the reading-view interface, with character positions as document
 * positions. Its scroll bars are hidden, and an outside bar can be mirrored both ways through
 * attachScrollBar. Caret and selection are set through fresh cursors and clamped to the text. A
 * palette rule makes the selection vanish or stay visible while the view has no focus. beginUpdate
 * and endUpdate nest, and only the outermost pair toggles repainting.
 */
#include "view/PlainTextView.h"

#include "view/ReadingLayout.h"

#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

TPlainTextView::TPlainTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // WrapAtWordBoundaryOrAnywhere still breaks a word wider than the view, so nothing needs
    // horizontal scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Without a menu set, a right click shows nothing.
        if (FContextMenu) {
            FContextMenu->popup(mapToGlobal(at));
        }
    });
    applySelectionPalette();
}

QWidget* TPlainTextView::widget()
{
    return this;
}

void TPlainTextView::beginUpdate()
{
    if (FUpdateDepth++ == 0) {
        setUpdatesEnabled(false);
    }
}

void TPlainTextView::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored, so the depth never goes negative.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) {
        setUpdatesEnabled(true);
    }
}

void TPlainTextView::clear()
{
    QPlainTextEdit::clear();
}

void TPlainTextView::setText(const QString& text)
{
    setPlainText(text);
}

QString TPlainTextView::text() const
{
    return toPlainText();
}

int TPlainTextView::textLength() const
{
    // characterCount counts the final paragraph separator, so "ab" gives 3 and this returns 2.
    return document()->characterCount() - 1;
}

int TPlainTextView::selStart() const
{
    return textCursor().selectionStart();
}

void TPlainTextView::setSelStart(int position)
{
    // A new cursor carries no anchor, so setting the position also drops any selection.
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, textLength()));
    setTextCursor(cursor);
}

int TPlainTextView::topPosition() const
{
    // The cursor at the viewport's top-left pixel is the start of the first visible line.
    return cursorForPosition(QPoint(0, 0)).position();
}

void TPlainTextView::setTopPosition(int position)
{
    // Seen from below, the least scroll that shows the caret puts its line
    // at the top.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // This also moves the caret to `position` and drops the selection.
    setSelStart(position);
    ensureCursorVisible();
}

void TPlainTextView::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    // The anchor stays at the selection's start, so a negative length selects backward from it.
    cursor.setPosition(std::clamp(start + length, 0, textLength()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TPlainTextView::selectedText() const
{
    // The document marks paragraph ends with U+2029; a reader copies lines.
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return selected;
}

QRect TPlainTextView::caretRect() const
{
    const QRect caret = cursorRect();
    // cursorRect is in viewport coordinates. Translating by the viewport's position, which the
    // margins offset, gives widget coordinates; a caret scrolled out of sight gives an empty rect.
    return caret.intersects(viewport()->rect()) ? caret.translated(viewport()->pos()) : QRect();
}

int TPlainTextView::findText(const QString& what, int start, int length) const
{
    if (what.isEmpty() || start < 0 || start > textLength()) {
        return -1;
    }
    QTextCursor from(document());
    from.setPosition(start);
    // With no flags, find matches regardless of case and searches forward from `from`.
    const QTextCursor found = document()->find(what, from);
    // A match that runs past start + length lies outside the range asked for and counts as not
    // found.
    if (found.isNull() || found.selectionEnd() > start + length) {
        return -1;
    }
    return found.selectionStart();
}

void TPlainTextView::setMark(int position, int length, const QColor& color)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (length > 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(std::clamp(position, 0, textLength()));
        mark.cursor.setPosition(std::clamp(position + length, 0, textLength()), QTextCursor::KeepAnchor);
        mark.format.setBackground(color);
        marks.append(mark);
    }
    // Setting a one-element list replaces any earlier mark, and a length of 0 or less clears it.
    setExtraSelections(marks);
}

int TPlainTextView::bottomPosition() const
{
    const QRect area = viewport()->rect();
    const QTextCursor cursor = cursorForPosition(QPoint(0, area.bottom()));
    const QRectF line = blockBoundingGeometry(cursor.block()).translated(contentOffset());
    // Granularity is the block: if the block under the bottom pixel runs past the viewport, it is
    // not wholly shown, so the bottom is its start; otherwise it is the next block's start.
    if (line.bottom() > area.bottom() + 1) {
        return cursor.block().position();
    }
    const QTextBlock next = cursor.block().next();
    return next.isValid() ? next.position() : textLength();
}

void TPlainTextView::setHideSelection(bool hide)
{
    FHideSelection = hide;
    applySelectionPalette();
    // Hiding only affects the inactive colours, so a focused view still shows its selection.
    if (!hide) {
        ensureCursorVisible();
    }
}

void TPlainTextView::applySelectionPalette()
{
    QPalette pal = palette();
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor highlighted = pal.color(QPalette::Active, QPalette::HighlightedText);
    // Unfocused, the highlight either matches the background and text, which makes the selection
    // invisible, or copies the active colours, which keeps it showing.
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 FHideSelection ? pal.color(QPalette::Active, QPalette::Base) : highlight);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 FHideSelection ? pal.color(QPalette::Active, QPalette::Text) : highlighted);
    setPalette(pal);
}

void TPlainTextView::setViewFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TPlainTextView::setViewFont(const QFont& font)
{
    setFont(font);
}

void TPlainTextView::setFontColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
    // The hidden-selection colours come from Base and Text, so they are recomputed after either
    // changes.
    applySelectionPalette();
}

void TPlainTextView::setBackColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    applySelectionPalette();
}

void TPlainTextView::setReadingLayout(const TReadingLayout& layout)
{
    // The plain editor stands in for the reading view where a test or a
    // benchmark needs Qt's own; it takes the margins and leaves the rest.
    const TReadingLayout sane = layout.clamped();
    setViewportMargins(sane.leftMargin, 0, sane.rightMargin, 0);
}

QWidget* TPlainTextView::keyTarget()
{
    return this;
}

void TPlainTextView::attachScrollBar(QScrollBar* bar)
{
    FScrollBar = bar;
    if (!bar) {
        return;
    }
    // The outer bar copies the inner one's range, page step and value, then follows it. setValue
    // emits only on a change, so the two-way link settles instead of looping.
    QScrollBar* inner = verticalScrollBar();
    bar->setRange(inner->minimum(), inner->maximum());
    bar->setPageStep(inner->pageStep());
    bar->setSingleStep(1);
    bar->setValue(inner->value());
    connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner](int min, int max) {
        // A new range usually comes with a new viewport height, so the page step is copied again.
        bar->setRange(min, max);
        bar->setPageStep(inner->pageStep());
    });
    connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    // Paging moves the inner bar with its signals blocked; the repaint it
    // requests is the one sign of it.
    connect(this, &QPlainTextEdit::updateRequest, bar, [bar, inner] { bar->setValue(inner->value()); });
    // Dragging the outer bar scrolls the view through the inner bar.
    connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

void TPlainTextView::setContextMenu(QMenu* menu)
{
    FContextMenu = menu;
}
