/*
 * Paints a large text block by block on its own, instead of through a text document. FText holds
 * the text and FIndex splits it into paragraph blocks. FLayouts wraps blocks to the text width,
 * FNavigator maps positions to lines and cursor steps, and FPosition keeps the top anchor and the
 * pixel position. Anything that moves the text records FPosition's anchor, applies the change,
 * restores the anchor, then calls syncScrollBar and requestPaint. Each paint first settles pending
 * realignment; afterwards it resyncs the bar, moves glyph warming and queues refinement of the
 * height estimates.
 */
#include "view/ReaderView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "view/BlockDecorations.h"
#include "view/ViewKeys.h"
#include "view/text/TextSearch.h"

namespace {

// Scroll bar moves up to this many viewport heights walk the measured text;
// longer ones jump through the height estimates.
constexpr int RelativeScrollScreens = 2;
// Period of the wheel easing timer; 16 ms is about one frame at 60 Hz.
constexpr int WheelFrameMs = 16;
// What margins leave at least for the text, in pixels.
constexpr int MinTextWidth = 48;
// Period of the auto-scroll that keeps extending a selection while the pointer is held above or
// below the view.
constexpr int DragScrollMs = 30;

} // namespace

TReaderView::TReaderView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FLayouts(FText, FIndex)
    , FNavigator(FText, FIndex, FLayouts)
    , FPosition(FIndex, FLayouts, FNavigator)
    , FGlyphWarmer(new TGlyphWarmer(this, FText))
{
    // Both built-in bars stay hidden, but the vertical one still holds the range whenever no
    // external bar is attached (see scrollBar()).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Opaque painting matches paintEvent, which fills each clip rectangle with FBackColor before
    // drawing, so Qt need not erase first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The built-in bar is ignored while an external one is attached, so only the visible bar
    // drives scrolling.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!FExternalBar) {
            onScrollBarValueChanged(value);
        }
    });
    // Layouts need a font and a width before syncScrollBar can compute a total height.
    FLayouts.setFont(font());
    FLayouts.setWidth(textWidth());
    FPosition.setHeight(viewport()->height());
    syncScrollBar();
}

TReaderView::~TReaderView() = default;

// ---------------------------------------------------------------------------
// The text view's operations

QWidget* TReaderView::widget()
{
    return this;
}

void TReaderView::beginUpdate()
{
    ++FUpdateDepth;
}

void TReaderView::endUpdate()
{
    // Only the outermost endUpdate repaints. An unmatched call at depth 0 is ignored, so the depth
    // never goes negative.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) {
        viewport()->update();
    }
}

void TReaderView::clear()
{
    setText(QString());
}

// A supplied index is used only if it fits the text at the current block-length limit; otherwise
// one is built here. Layouts, top, caret, selection, preedit and wheel glide all restart at the
// beginning of the new text.
void TReaderView::setIndexedText(const QString& text, TParagraphIndex index)
{
    const int limit = FIndex.maxBlockLength();
    FIndex = index.fits(text, limit) ? std::move(index) : TParagraphIndex::Built(text, limit);
    FText = text;
    FLayouts.reset();
    FPosition.setTop(0, 0);
    FCaret = FAnchor = 0;
    FPreferredX = -1;
    FPreedit.clear();
    stopWheel();
    syncScrollBar();
    requestPaint();
    // FWarmFromTop makes the next afterPaint move the warmer to the page actually shown, which a
    // later setTopPosition may have changed.
    FGlyphWarmer->Start(FLayouts.font());
    FWarmFromTop = true;
}

QString TReaderView::text() const
{
    return FText;
}

int TReaderView::textLength() const
{
    return static_cast<int>(FText.size());
}

int TReaderView::selStart() const
{
    return std::min(FCaret, FAnchor);
}

int TReaderView::selectionEnd() const
{
    return std::max(FCaret, FAnchor);
}

void TReaderView::setSelStart(int position)
{
    // Forward, so that "one character on" from a caret before a line break
    // or a four-byte character really moves past it.
    FCaret = FAnchor = FNavigator.snap(position, true);
    // -1 means no remembered column, so the next Up or Down takes x from the caret itself.
    FPreferredX = -1;
    // The view scrolls to the caret only while the selection is shown.
    if (!FHideSelection) {
        ensureVisible(FCaret);
    }
    restartBlink();
    requestPaint();
}

int TReaderView::topPosition() const
{
    return FPosition.anchor().position;
}

void TReaderView::setTopPosition(int position)
{
    // The caret follows the new top, and the top is restored from the snapped position, so it
    // never starts inside a character.
    FCaret = FAnchor = FNavigator.snap(std::clamp(position, 0, textLength()), true);
    FPreferredX = -1;
    FPosition.restore({FCaret, 0});
    stopWheel();
    syncScrollBar();
    restartBlink();
    requestPaint();
}

void TReaderView::setSelLength(int length)
{
    const int start = selStart();
    // Done in 64 bits so that start + length cannot overflow int; a negative length counts as 0.
    // For example, start 10 and length 5 on a 12-character text give end 12.
    const qint64 end = std::clamp<qint64>(qint64(start) + std::max(length, 0), 0, textLength());
    // The anchor stays at the start and the caret takes the end, so the selection runs forward
    // from selStart.
    FAnchor = start;
    FCaret = FNavigator.snap(static_cast<int>(end), true);
    FPreferredX = -1;
    if (!FHideSelection) {
        ensureSelectionVisible();
    }
    restartBlink();
    requestPaint();
}

QString TReaderView::selectedText() const
{
    return FText.mid(selStart(), selectionEnd() - selStart());
}

QRect TReaderView::caretRect() const
{
    const QRect caret = cursorRect();
    // Shifted by the viewport's offset into widget coordinates; a null rect (caret off screen) is
    // returned as is.
    return caret.isNull() ? caret : caret.translated(viewport()->pos());
}

int TReaderView::findText(const QString& what, int start, int length) const
{
    // An empty pattern, a start outside the text or a non-positive length finds nothing.
    if (what.isEmpty() || start < 0 || start > textLength() || length <= 0) {
        return -1;
    }
    const int end = static_cast<int>(std::min<qint64>(textLength(), qint64(start) + length));
    // Chinese has no letter case: a plain search finds the same, three
    // times as fast over a book of millions of characters.
    const Qt::CaseSensitivity sensitivity = TTextSearch::IsCaseless(what) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Searching a view of [start, end) keeps any match from running past end. The offset found is
    // relative to that view and is shifted back by start.
    const qsizetype found = QStringView(FText).mid(start, end - start).indexOf(what, 0, sensitivity);
    return found < 0 ? -1 : start + static_cast<int>(found);
}

void TReaderView::setMark(int position, int length, const QColor& color)
{
    // Kept as position and length, with negative lengths taken as 0; paintBlock turns it into a
    // from-to range.
    FMark = {position, std::max(length, 0)};
    FMarkColor = color;
    requestPaint();
}

int TReaderView::bottomPosition() const
{
    return FPosition.bottomPosition();
}

void TReaderView::setHideSelection(bool hide)
{
    FHideSelection = hide;
    if (!hide) {
        ensureSelectionVisible();
    }
    requestPaint();
}

void TReaderView::setViewFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TReaderView::setViewFont(const QFont& font)
{
    // The anchor is taken before the font changes, so the same text stays at the top after
    // rewrapping.
    const TTextAnchor anchor = FPosition.anchor();
    setFont(font);
    FLayouts.setFont(font);
    FPosition.restore(anchor);
    syncScrollBar();
    requestPaint();
    FGlyphWarmer->Start(FLayouts.font());
    FWarmFromTop = true;
}

void TReaderView::setFontColor(const QColor& color)
{
    FFontColor = color;
    requestPaint();
}

void TReaderView::setBackColor(const QColor& color)
{
    FBackColor = color;
    requestPaint();
}

void TReaderView::setReadingLayout(const TReadingLayout& layout)
{
    // Values are clamped first, so a request that clamps to the current layout returns without any
    // rewrap.
    const TReadingLayout wanted = layout.clamped();
    if (wanted == FReading) {
        return;
    }
    const TTextAnchor anchor = FPosition.anchor();
    FReading = wanted;
    // Spacing alone keeps every layout; the rest wraps the text anew.
    FLayouts.setSpacing(wanted.lineSpacing, wanted.paragraphSpacing);
    FLayouts.setFirstLineIndent(wanted.firstLineIndent);
    // Margins may have changed, so the width is recomputed from the shown margins.
    FLayouts.setWidth(textWidth());
    FPosition.restore(anchor);
    syncScrollBar();
    requestPaint();
}

const TReadingLayout& TReaderView::readingLayout() const
{
    return FReading;
}

int TReaderView::leftMargin() const
{
    return shownMargins().first;
}

int TReaderView::textWidth() const
{
    const auto [left, right] = shownMargins();
    // This is at least MinTextWidth unless the viewport itself is narrower, in which case it is
    // the whole viewport width.
    return viewport()->width() - left - right;
}

std::pair<int, int> TReaderView::shownMargins() const
{
    // Margins wider than the view leave a strip for a few characters: they
    // give way in proportion.
    const int room = std::max(0, viewport()->width() - MinTextWidth);
    const int both = FReading.leftMargin + FReading.rightMargin;
    if (both <= room) {
        return {FReading.leftMargin, FReading.rightMargin};
    }
    // For example, a viewport 400 wide gives room 352. Margins of 300 and 100 sum to 400, so left
    // = 352*300/400 = 264 and right = 88, leaving 48 for the text.
    const int left = static_cast<int>(qint64(room) * FReading.leftMargin / both);
    return {left, room - left};
}

QWidget* TReaderView::keyTarget()
{
    return this;
}

void TReaderView::attachScrollBar(QScrollBar* bar)
{
    // Attaching the same bar again does nothing. Switching bars cuts every connection from the old
    // bar to this view first, and null falls back to the built-in bar.
    if (FExternalBar == bar) {
        return;
    }
    if (FExternalBar) {
        disconnect(FExternalBar, nullptr, this, nullptr);
    }
    FExternalBar = bar;
    if (bar) {
        connect(bar, &QScrollBar::valueChanged, this, &TReaderView::onScrollBarValueChanged);
    }
    syncScrollBar();
}

void TReaderView::setContextMenu(QMenu* menu)
{
    FContextMenu = menu;
}

QScrollBar* TReaderView::scrollBar() const
{
    // An attached bar that was destroyed reads as null, so the built-in bar takes over.
    return FExternalBar ? FExternalBar.data() : verticalScrollBar();
}

qint64 TReaderView::scrollPosition() const
{
    return FPosition.pixel();
}

// Finds the caret's line and block and asks FPosition for the block's top within one view height.
// The result is a one-pixel-wide rect as tall as the line, or a null rect when the block is out of
// reach or the rect misses the viewport.
QRect TReaderView::cursorRect() const
{
    int block = 0;
    const QTextLine line = FNavigator.lineOf(FCaret, &block);
    const std::optional<int> top = FPosition.blockTop(block, FPosition.height());
    if (!top) {
        return {};
    }
    const int x = qRound(FNavigator.xOf(FCaret));
    const int y = *top + qRound(line.y());
    const QRect caret(leftMargin() + x, y, 1, qCeil(line.height()));
    return caret.intersects(viewport()->rect()) ? caret : QRect();
}

// ---------------------------------------------------------------------------
// Scrolling

void TReaderView::onScrollBarValueChanged(int value)
{
    // syncScrollBar's own setRange and setValue would otherwise feed back into scrolling.
    if (FSyncingBar) {
        return;
    }
    // The ends of the bar pin the view exactly to the start and end of the text, whatever rounding
    // FBarScale introduced.
    if (value <= 0) {
        FPosition.setTop(0, 0);
    } else if (value >= scrollBar()->maximum()) {
        FPosition.scrollToEnd();
    } else {
        // A step of the bar is a step of the text, counted from where the
        // view last put the bar: measuring blocks above the screen since
        // (the caret's blink asks where it is) moves the view's pixel
        // position without moving the text.
        const qint64 delta = (qint64(value) - FBarValue) * FBarScale;
        // For example, with height 800 and scale 1, a move from 100 to 1500 gives delta 1400 ≤
        // 1600, which walks measured text. A move from 100 to 2000 gives 1900, which jumps to
        // pixel 2000 by the estimates.
        if (std::abs(delta) <= qint64(RelativeScrollScreens) * FPosition.height()) {
            FPosition.scrollBy(delta);
        } else {
            FPosition.scrollTo(qint64(value) * FBarScale);
        }
    }
    // Resyncing stores the new FBarValue as the base for the next relative step, and puts the
    // thumb where the view actually landed.
    syncScrollBar();
    requestPaint();
}

void TReaderView::syncScrollBar()
{
    QScrollBar* bar = scrollBar();
    const int height = FPosition.height();
    // A QScrollBar counts in int. A book taller than that (a large font on
    // tens of megabytes) gets a bar whose every step is several pixels, so
    // the bar still reaches from the first line to the last.
    const qint64 range = std::max<qint64>(FLayouts.heights().total() - height, 0);
    constexpr qint64 barLimit = std::numeric_limits<int>::max();
    // This is ceiling division. A range of 5,000,000,000 pixels gives scale 3 and maximum
    // 1,666,666,666, which fits an int; any range up to INT_MAX keeps scale 1.
    FBarScale = std::max<qint64>(1, (range + barLimit - 1) / barLimit);
    const qint64 maximum = range / FBarScale;
    // Set around every bar call, so the valueChanged they may emit is ignored by
    // onScrollBarValueChanged.
    FSyncingBar = true;
    bar->setRange(0, static_cast<int>(maximum));
    bar->setPageStep(static_cast<int>(std::max<qint64>(1, height / FBarScale)));
    bar->setSingleStep(static_cast<int>(std::max<qint64>(1, FLayouts.lineHeight() / FBarScale)));
    // FBarValue remembers the value the view itself set; relative bar steps are measured from it.
    FBarValue = static_cast<int>(std::clamp<qint64>(FPosition.pixel() / FBarScale, 0, maximum));
    bar->setValue(FBarValue);
    FSyncingBar = false;
}

void TReaderView::reflow()
{
    const int width = textWidth();
    // Called on resize. A new width rewraps around the top anchor. With the same width only the
    // height changed, so the top is only clamped by clampToEnd.
    FPosition.setHeight(viewport()->height());
    // The width is floored to 16 before comparing, so any two widths below 16 count as unchanged.
    if (std::max(width, 16) != FLayouts.width()) {
        const TTextAnchor anchor = FPosition.anchor();
        FLayouts.setWidth(width);
        FPosition.restore(anchor);
    } else {
        FPosition.clampToEnd();
    }
    syncScrollBar();
}

// Scrolls a page, then puts the caret at its previous screen height and remembered x, so it keeps
// its place on screen while the text moves under it.
void TReaderView::movePage(bool down, bool select)
{
    const QRect caret = cursorRect();
    // The x comes from the remembered column, else the caret's x relative to the text edge, else 0
    // when the caret is off screen.
    const qreal x = FPreferredX >= 0 ? FPreferredX : (caret.isNull() ? 0 : caret.x() - leftMargin());
    const int caretY = caret.isNull() ? 0 : caret.center().y();
    const int wanted = down ? FPosition.pageDownDistance() : -FPosition.pageUpDistance();

    // How far the text really moved, from a block that was on screen: the
    // ends of the text stop it short.
    const int reference = FPosition.topBlock();
    const int referenceTop = -FPosition.topOffset();
    FPosition.scrollBy(wanted);
    const int limit = 4 * FPosition.height() + 4;
    // This is how far the reference block's top shifted. If that block is beyond four view
    // heights, the full wanted distance is assumed.
    const int moved = referenceTop - FPosition.blockTop(reference, limit).value_or(referenceTop - wanted);

    // For example, with the caret at y 300 and wanted 800, if the end of the text stops the move
    // at 500 the target is 300+800-500 = 600. The caret goes further down the last page, clamped
    // inside the view.
    const int targetY = std::clamp(caretY + wanted - moved, 0, std::max(0, FPosition.height() - 1));
    moveCaret(FPosition.positionAt(x, targetY), select);
    // Set after moveCaret, which leaves FPreferredX alone, so repeated page moves keep the same
    // column.
    FPreferredX = x;
    syncScrollBar();
    requestPaint();
}

void TReaderView::wheelStep()
{
    const int topBlock = FPosition.topBlock();
    const int topOffset = FPosition.topOffset();
    FPosition.scrollBy(FWheel.TakeStep());
    // The wheel stops when the glide is over, or when a step did not move the top because an end
    // of the text was reached.
    const bool stuck = FPosition.topBlock() == topBlock && FPosition.topOffset() == topOffset;
    if (!FWheel.Gliding() || stuck) {
        stopWheel();
    }
    syncScrollBar();
    requestPaint();
}

// A jump or a new text ends the easing of a wheel turned before it; the rest
// of the turn would carry the view off the place jumped to.
void TReaderView::stopWheel()
{
    FWheel.Stop();
    FWheelTimer.stop();
}

void TReaderView::dragScrollStep()
{
    const int height = FPosition.height();
    // This is the signed distance past the view's edge. With height 600, y 650 gives 51 and y -20
    // gives -20; inside the view it gives 0.
    const int beyond = FDragPoint.y() < 0 ? FDragPoint.y() : std::max(0, FDragPoint.y() - height + 1);
    // The timer stops itself once the pointer is back inside or the button was released.
    if (beyond == 0 || !FSelecting) {
        FDragTimer.stop();
        return;
    }
    FPosition.scrollBy(beyond);
    // After the text moves, the caret follows to the text now under the pointer, extending the
    // selection.
    moveCaret(positionAt(FDragPoint), true);
    syncScrollBar();
    requestPaint();
}

// ---------------------------------------------------------------------------
// The caret

int TReaderView::positionAt(QPoint viewPoint) const
{
    // y is clamped into the view, so a point above or below lands on the top or bottom line; x is
    // taken relative to the text's left edge.
    const int y = std::clamp(viewPoint.y(), 0, std::max(0, FPosition.height() - 1));
    return FPosition.positionAt(viewPoint.x() - leftMargin(), y);
}

qreal TReaderView::caretX() const
{
    return FPreferredX >= 0 ? FPreferredX : FNavigator.xOf(FCaret);
}

void TReaderView::moveCaret(int position, bool select)
{
    // The position is snapped without the forward flag that setSelStart passes. With select set
    // the anchor stays, so the range grows or shrinks from it.
    FCaret = FNavigator.snap(position);
    if (!select) {
        FAnchor = FCaret;
    }
    restartBlink();
    requestPaint();
}

void TReaderView::ensureVisible(int position)
{
    // A wheel glide still running would scroll away from the position just revealed.
    stopWheel();
    FPosition.ensureVisible(position);
    syncScrollBar();
    requestPaint();
}

void TReaderView::ensureSelectionVisible()
{
    // The start last, so a long selection shows its beginning.
    ensureVisible(FCaret);
    if (hasSelection()) {
        ensureVisible(selStart());
    }
}

void TReaderView::selectWordAt(int position)
{
    auto [from, to] = FNavigator.wordAt(position);
    // When there is no word at the position, one cursor step from it is selected instead.
    if (from == to) {
        from = FNavigator.snap(position);
        to = FNavigator.next(from, QTextLayout::SkipCharacters);
    }
    FAnchor = from;
    moveCaret(to, true);
}

void TReaderView::restartBlink()
{
    // The caret shows at once after any move and then toggles every half flash time. Without
    // focus, or with a flash time of 0, the timer stops; paintBlock draws no caret without focus
    // anyway.
    FCaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        FBlinkTimer.start(flash / 2, this);
    } else {
        FBlinkTimer.stop();
    }
}

// ---------------------------------------------------------------------------
// Editing

void TReaderView::replaceSelection(const QString& text)
{
    replaceRange(selStart(), selectionEnd(), text);
}

void TReaderView::replaceRange(int from, int to, const QString& text)
{
    // Throws std::length_error before anything is modified, rather than letting the new length
    // overflow int.
    if (qint64(textLength()) - (to - from) + text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("text too long for the reading view");
    }
    TTextAnchor anchor = FPosition.anchor();
    FText.replace(from, to - from, text);
    // The index is updated for just the edited range, and only the blocks it reports changed get
    // new layouts.
    const TBlockChange change = FIndex.update(FText, from, to - from, static_cast<int>(text.size()));
    FLayouts.replaceBlocks(change);
    // For example, replacing [40,50) with 3 characters moves an anchor at 100 to 93. An anchor at
    // 45, inside the removed range, goes to 40.
    if (anchor.position >= to) {
        anchor.position += static_cast<int>(text.size()) - (to - from);
    } else if (anchor.position > from) {
        anchor.position = from;
    }
    FPosition.restore(anchor);
    // The caret lands just after the inserted text, with the selection collapsed.
    FCaret = FAnchor = FNavigator.snap(from + static_cast<int>(text.size()));
    FPreferredX = -1;
    ensureVisible(FCaret);
    restartBlink();
}

void TReaderView::deleteBackward()
{
    if (hasSelection()) {
        replaceSelection(QString());
    } else if (FCaret > 0) {
        // One cursor step back may span more than one QChar, so the range comes from FNavigator
        // rather than FCaret-1.
        replaceRange(FNavigator.previous(FCaret, QTextLayout::SkipCharacters), FCaret, QString());
    }
}

void TReaderView::deleteForward()
{
    if (hasSelection()) {
        replaceSelection(QString());
    } else if (FCaret < textLength()) {
        replaceRange(FCaret, FNavigator.next(FCaret, QTextLayout::SkipCharacters), QString());
    }
}

void TReaderView::copy() const
{
    QApplication::clipboard()->setText(selectedText());
}

void TReaderView::cut()
{
    if (hasSelection()) {
        copy();
        replaceSelection(QString());
    }
}

void TReaderView::paste()
{
    const QString pasted = QApplication::clipboard()->text();
    // An empty clipboard leaves the selection untouched.
    if (!pasted.isEmpty()) {
        replaceSelection(pasted);
    }
}

void TReaderView::selectAll()
{
    FAnchor = 0;
    // The view does not scroll here, so selecting everything keeps the current page.
    FCaret = textLength();
    restartBlink();
    requestPaint();
}

bool TReaderView::handleCommand(QKeyEvent* event)
{
    // Comparing against QKeySequence standard keys applies each platform's own bindings.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else {
        return false;
    }
    return true;
}

bool TReaderView::handleNavigation(QKeyEvent* event)
{
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const QTextLayout::CursorMode mode = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    int target = FCaret;
    bool keepX = false;
    switch (event->key()) {
    case Qt::Key_Left:
        // With a selection, a plain Left or Right collapses it to its start or end. With Shift or
        // Ctrl the caret moves from where it is.
        target = hasSelection() && !select && !control ? selStart() : FNavigator.previous(FCaret, mode);
        break;
    case Qt::Key_Right:
        target = hasSelection() && !select && !control ? selectionEnd() : FNavigator.next(FCaret, mode);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // x is taken before the move and kept, so a run of Up or Down presses stays in the first
        // press's column across shorter lines.
        const qreal x = caretX();
        target = FNavigator.lineAway(FCaret, event->key() == Qt::Key_Up ? -1 : 1, x);
        FPreferredX = x;
        keepX = true;
        break;
    }
    case Qt::Key_Home:
        target = control ? 0 : FNavigator.lineStart(FCaret);
        break;
    case Qt::Key_End:
        target = control ? textLength() : FNavigator.lineEnd(FCaret);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // movePage moves the caret and scrolls by itself, so it skips the common tail below.
        movePage(event->key() == Qt::Key_PageDown, select);
        return true;
    default:
        return false;
    }
    if (!keepX) {
        FPreferredX = -1;
    }
    moveCaret(target, select);
    ensureVisible(FCaret);
    return true;
}

bool TReaderView::handleEditing(QKeyEvent* event)
{
    // Shift and keypad are stripped, so they do not stop text from being typed; Ctrl, Alt or Meta
    // below do.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
        deleteBackward();
        return true;
    case Qt::Key_Delete:
        deleteForward();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Books come from Windows; a new paragraph ends the way theirs do.
        replaceSelection(QStringLiteral("\r\n"));
        return true;
    default:
        break;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString typed = event->text();
    // Key text that IsPrintableText rejects is left unhandled, and keyPressEvent then ignores the
    // event.
    if (!IsPrintableText(typed)) {
        return false;
    }
    replaceSelection(typed);
    return true;
}

// ---------------------------------------------------------------------------
// Events

bool TReaderView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the view itself uses win over the window's shortcuts while it
        // has the focus; Ctrl+C copies the same selection either way.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste
            || key == QKeySequence::SelectAll || IsViewKey(*key)) {
            // Accepting ShortcutOverride makes Qt deliver the key here as a KeyPress instead of
            // firing the window's shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TReaderView::paintEvent(QPaintEvent* event)
{
    // Pending realignment is applied before any drawing, so the heights and the top used below are
    // current.
    settleLayouts();
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, FBackColor);
    const int height = FPosition.height();
    // y starts above the view by the hidden part of the top block. Blocks are walked down until
    // the view's bottom, and only those overlapping the clip are painted.
    int y = -FPosition.topOffset();
    for (int block = FPosition.topBlock(); block < FIndex.blockCount() && y < height; ++block) {
        const int blockHeight = FLayouts.height(block);
        // QRect::bottom is inclusive, hence the +1.
        if (y + blockHeight > clip.top() && y < clip.bottom() + 1) {
            paintBlock(painter, block, y, clip);
        }
        y += blockHeight;
    }
    painter.end();
    afterPaint();
}

bool TReaderView::settleLayouts()
{
    if (!FLayouts.realignPending()) {
        return false;
    }
    // Nothing holds a layout between events: the blocks that must follow
    // their paragraph's lines are laid out again, the top line staying
    // where it was.
    const TTextAnchor anchor = FPosition.anchor();
    FLayouts.realign();
    FPosition.restore(anchor);
    return true;
}

void TReaderView::afterPaint()
{
    FLayouts.trim();
    if (FWarmFromTop) {
        // From the page on show, which may be a remembered place set after
        // the text: the pages turned to next are warm first.
        FWarmFromTop = false;
        FGlyphWarmer->MoveTo(FPosition.anchor().position);
    }
    // Realignment still pending schedules another paint, which settles it first.
    if (FLayouts.realignPending()) {
        viewport()->update();
    }
    // Blocks measured since the last move (finding the caret measures those
    // above the screen) change the pixel position and the total; the thumb
    // follows before the reader looks at it.
    syncScrollBar();
    // What the screen just laid out teaches the estimates of the rest. That
    // is a pass over every block, so it waits until the text is on screen;
    // the top block stays where it is and only the thumb moves.
    if (FLayouts.refinementDue() && !FRefinementQueued) {
        // The flag keeps at most one zero-delay refinement queued, however many paints come before
        // it runs.
        FRefinementQueued = true;
        QTimer::singleShot(0, this, [this] {
            FRefinementQueued = false;
            if (FLayouts.refineEstimates()) {
                syncScrollBar();
            }
        });
    }
}

void TReaderView::paintBlock(QPainter& painter, int block, int y, const QRect& clip)
{
    const QTextLayout& layout = FLayouts.layout(block);
    const int start = FIndex.blockStart(block);
    const int contentEnd = FIndex.contentEnd(block);
    const QPointF origin(leftMargin(), y);
    // The selection shows while focused, or always once hide-selection is off; the active or
    // inactive palette group follows focus.
    const bool showSelection = hasSelection() && (!FHideSelection || hasFocus());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;

    // The mark becomes a from-to range. The selection stays empty unless it is shown.
    TBlockDecorations decorations{{}, {}, {FMark.first, FMark.first + FMark.second}, FMarkColor};
    if (showSelection) {
        decorations.Selection = {selStart(), selectionEnd()};
        decorations.Selected.setBackground(palette().brush(group, QPalette::Highlight));
        decorations.Selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    }
    painter.setPen(FFontColor);
    layout.draw(&painter, origin, decorations.Ranges(start, contentEnd), clip);
    // The layout draws only up to contentEnd. When the selection reaches into the block's line
    // break, PaintBreakBlank gets the selection background.
    if (showSelection && FIndex.breakLength(block) > 0 && decorations.SelectsBreak(contentEnd)) {
        PaintBreakBlank(painter, layout, origin, FLayouts.font(), decorations.Selected.background());
    }

    // For the last block the end is textLength()+1, so a caret at the very end of the text still
    // belongs to it.
    const int blockEnd = block + 1 < FIndex.blockCount() ? FIndex.blockStart(block + 1) : textLength() + 1;
    const bool caretHere = FCaret >= start && FCaret < blockEnd;
    if (caretHere && hasFocus() && FCaretShown) {
        // A caret that sits inside the break characters is drawn at the content end.
        layout.drawCursor(&painter, origin, std::min(FCaret, contentEnd) - start, 1);
    }
    if (caretHere && !FPreedit.isEmpty()) {
        PaintPreedit(painter, layout, origin, std::min(FCaret, contentEnd) - start, FPreedit, FLayouts.font(), FBackColor);
    }
}

void TReaderView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    reflow();
}

void TReaderView::scrollContentsBy(int, int)
{
    // The view paints from its own scroll position; nothing to move.
}

void TReaderView::keyPressEvent(QKeyEvent* event)
{
    if (handleCommand(event) || handleNavigation(event) || handleEditing(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TReaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Shift-click keeps the anchor and extends the selection to the click.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    FPreferredX = -1;
    moveCaret(positionAt(event->position().toPoint()), extend);
    FSelecting = true;
    // Recorded at the press, so dragScrollStep has a point even before any move.
    FDragPoint = event->position().toPoint();
}

void TReaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    FDragPoint = event->position().toPoint();
    moveCaret(positionAt(FDragPoint), true);
    // Past the top or bottom edge the auto-scroll timer runs; back inside, it stops.
    if (FDragPoint.y() < 0 || FDragPoint.y() >= FPosition.height()) {
        if (!FDragTimer.isActive()) {
            FDragTimer.start(DragScrollMs, this);
        }
    } else {
        FDragTimer.stop();
    }
}

void TReaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FSelecting = false;
        FDragTimer.stop();
    }
}

void TReaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    selectWordAt(positionAt(event->position().toPoint()));
    // Ends the drag state, so moving with the button still down does not reshape the word
    // selection.
    FSelecting = false;
}

void TReaderView::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas scroll at once. Angle deltas feed the glide, which runs on the wheel timer.
    if (!event->pixelDelta().isNull()) {
        FPosition.scrollBy(TWheelGlide::PixelStep(event->pixelDelta().y(), FPosition.height()));
        syncScrollBar();
        requestPaint();
    } else if (FWheel.AddTurn(event->angleDelta().y(), qint64(QApplication::wheelScrollLines()) * FLayouts.lineHeight(),
                              FPosition.height())
               && !FWheelTimer.isActive()) {
        FWheelTimer.start(WheelFrameMs, this);
    }
    event->accept();
}

void TReaderView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu destroyed elsewhere reads as null, so the event goes to the parent instead.
    if (FContextMenu) {
        FContextMenu->popup(event->globalPos());
        event->accept();
    } else {
        event->ignore();
    }
}

void TReaderView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void TReaderView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The repaint removes the caret, and the selection too when it is hidden without focus.
    FBlinkTimer.stop();
    viewport()->update();
}

void TReaderView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FBlinkTimer.timerId()) {
        FCaretShown = !FCaretShown;
        const QRect caret = cursorRect();
        if (!caret.isNull()) {
            // Only the caret's strip, widened by a pixel on each side, is repainted.
            viewport()->update(caret.adjusted(-1, 0, 1, 0));
        }
    } else if (event->timerId() == FWheelTimer.timerId()) {
        wheelStep();
    } else if (event->timerId() == FDragTimer.timerId()) {
        dragScrollStep();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TReaderView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The input method was shown the caret's block only, and its
            // offsets are not ours to trust: add them wide, keep them there.
            const int block = FIndex.blockAt(FCaret);
            const qint64 blockFrom = FIndex.blockStart(block);
            const qint64 blockTo = FIndex.contentEnd(block);
            // For example, with the caret at 120, replacementStart -2 and length 2, the range 118
            // to 120 is replaced, clamped to the block's content.
            const qint64 start = qint64(FCaret) + event->replacementStart();
            const int from = FNavigator.snap(std::clamp(start, blockFrom, blockTo));
            const int to = FNavigator.snap(std::clamp(start + event->replacementLength(), blockFrom, blockTo), true);
            FAnchor = from;
            FCaret = to;
        }
        replaceSelection(event->commitString());
    }
    // The preedit is only drawn next to the caret; it never enters FText until the input method
    // commits it.
    FPreedit = event->preeditString();
    requestPaint();
    event->accept();
}

QVariant TReaderView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Positions are reported relative to the caret's block, matching the surrounding text, which
    // is that block's content only.
    const int block = FIndex.blockAt(FCaret);
    const int start = FIndex.blockStart(block);
    const int contentEnd = FIndex.contentEnd(block);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return FLayouts.font();
    case Qt::ImCursorPosition:
        // A caret inside the line break reports the content end.
        return std::min(FCaret, contentEnd) - start;
    case Qt::ImAnchorPosition:
        return std::clamp(FAnchor, start, contentEnd) - start;
    case Qt::ImSurroundingText:
        return FText.mid(start, contentEnd - start);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------------------
// Painting

void TReaderView::requestPaint()
{
    // Between beginUpdate and endUpdate, repaint requests are dropped; the final endUpdate
    // repaints once.
    if (FUpdateDepth == 0) {
        viewport()->update();
    }
}
