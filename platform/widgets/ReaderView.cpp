/*
 * Shows a long text for reading and light editing in a scroll area, with the whole text held in
 * one string that an index splits into blocks, each laid out on demand by a layout cache. The
 * scroll position is a top block plus a pixel offset into it; the scroll bar only mirrors that
 * position through estimated block heights, so small bar moves scroll relative to the text and
 * large ones jump through the estimates. Caret and anchor are string positions, snapped so they
 * never split CR LF or a surrogate pair. Every edit goes through replaceRange, which updates the
 * string, the index and the layouts, then restores the text at the top. Painting walks blocks down
 * from the top block; beginUpdate/endUpdate hold back repaints, and three timers drive caret
 * blinking, eased wheel scrolling and scrolling while a drag selection is outside the view.
 */
#include "platform/widgets/ReaderView.h"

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
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Room between the text and the view's left and right edges.
constexpr int Margin = 4;
// Scroll bar moves up to this many viewport heights follow the text line by
// line; longer ones jump through the height estimates.
constexpr int RelativeScrollScreens = 2;
// Interval of the timer that runs wheelStep, one easing frame each.
constexpr int WheelFrameMs = 16;
// Interval of the timer that runs dragScrollStep while a drag selection is held outside the view.
constexpr int DragScrollMs = 30;

// Bottom of a line inside its block: the next line's top, or the block height for the last line,
// so any gap below a line counts as part of it.
int lineBottom(const QTextLayout& layout, int line, int blockHeight)
{
    return line + 1 < layout.lineCount() ? qRound(layout.lineAt(line + 1).y()) : blockHeight;
}

// The line covering `y` (relative to the block), the last one below it.
QTextLine lineAtY(const QTextLayout& layout, int y, int blockHeight)
{
    // Linear scan; a `y` past every line bottom falls through to the last line.
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (y < lineBottom(layout, i, blockHeight)) {
            return layout.lineAt(i);
        }
    }
    return layout.lineAt(layout.lineCount() - 1);
}

// Empty text is not printable. Surrogate code units pass one by one, so characters outside the
// Basic Multilingual Plane are accepted, and tab is allowed.
bool isPrintable(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() || c.isSurrogate() || c == QLatin1Char('\t');
    });
}

} // namespace

TReaderView::TReaderView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FLayouts(FText, FIndex)
{
    // The built-in bars stay hidden, but the vertical bar object still exists and scrollBar()
    // falls back to it when no external bar is attached.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // paintEvent fills the whole clip with FBackColor itself, so Qt need not clear the viewport
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Changes of the built-in bar are ignored while an external bar drives the view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!FExternalBar) {
            onScrollBarValueChanged(value);
        }
    });
    FLayouts.setFont(font());
    // The layout width leaves Margin on both sides of the text.
    FLayouts.setWidth(viewport()->width() - 2 * Margin);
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
    // A nesting depth; requestPaint does nothing while it is above zero.
    ++FUpdateDepth;
}

void TReaderView::endUpdate()
{
    // Only the close of the outermost level repaints; an endUpdate at depth zero is ignored.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) {
        viewport()->update();
    }
}

void TReaderView::clear()
{
    setText(QString());
}

void TReaderView::setText(const QString& text)
{
    // Positions are int throughout, so a longer text is refused before anything changes.
    if (text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("text too long for the reading view");
    }
    FText = text;
    FIndex.build(FText);
    FLayouts.reset();
    // A new text starts at its top with an empty selection, no remembered column and no pending
    // input method text.
    FTopBlock = FTopOffset = 0;
    FCaret = FAnchor = 0;
    // -1 means no remembered column; caretX then measures the caret itself.
    FPreferredX = -1;
    FPreedit.clear();
    syncScrollBar();
    requestPaint();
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
    // Collapses the selection at `position`, snapped backward when it falls inside CR LF or a
    // surrogate pair.
    FCaret = FAnchor = snap(position);
    FPreferredX = -1;
    if (!FHideSelection) {
        ensureVisible(FCaret);
    }
    restartBlink();
    requestPaint();
}

void TReaderView::setSelLength(int length)
{
    const int start = selStart();
    // Keeps the current start and extends from it; a negative length counts as 0 and the end is
    // clamped to the text, e.g. start 10 and length 5 in a 12-character text gives end 12.
    const qint64 end = std::clamp<qint64>(qint64(start) + std::max(length, 0), 0, textLength());
    FAnchor = start;
    // Snapped forward so the selection's end takes in the whole of a pair instead of cutting it.
    FCaret = snap(static_cast<int>(end), true);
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

int TReaderView::findText(const QString& what, int start, int length) const
{
    // Invalid or empty requests return -1 without searching.
    if (what.isEmpty() || start < 0 || start > textLength() || length <= 0) {
        return -1;
    }
    // The window [start, start + length) is capped at the text end, e.g. start 5, length 10 in a
    // 12-character text searches 5..12; a match must lie wholly inside it.
    const int end = static_cast<int>(std::min<qint64>(textLength(), qint64(start) + length));
    const qsizetype found = QStringView(FText).mid(start, end - start).indexOf(what, 0, Qt::CaseInsensitive);
    // The index found in the window is turned back into a position in the whole text.
    return found < 0 ? -1 : start + static_cast<int>(found);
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
    // The line at the top is found again after the relayout, so the reader keeps their place
    // whatever the new font's line heights.
    const TTextAnchor anchor = topAnchor();
    setFont(font);
    FLayouts.setFont(font);
    restoreTopAnchor(anchor);
    syncScrollBar();
    requestPaint();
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

QWidget* TReaderView::keyTarget()
{
    return this;
}

void TReaderView::attachScrollBar(QScrollBar* bar)
{
    if (FExternalBar == bar) {
        return;
    }
    if (FExternalBar) {
        // Drops every connection from the old external bar to this view before switching.
        disconnect(FExternalBar, nullptr, this, nullptr);
    }
    FExternalBar = bar;
    if (bar) {
        // A null bar returns control to the built-in bar; syncScrollBar then loads range and value
        // into whichever bar is now active.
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
    return FExternalBar ? FExternalBar.data() : verticalScrollBar();
}

qint64 TReaderView::scrollPosition() const
{
    // The pixel position of the view's top in the whole text, built from the estimated tops of
    // blocks, so it changes when the estimates are refined even if the view does not move.
    return FLayouts.heights().top(FTopBlock) + FTopOffset;
}

QRect TReaderView::cursorRect() const
{
    int block = 0;
    const QTextLine line = lineOf(FCaret, &block);
    // A caret block more than two view heights away yields an empty rectangle rather than a walk
    // over every block in between.
    const std::optional<int> top = blockViewTop(block, RelativeScrollScreens * viewHeight());
    if (!top) {
        return {};
    }
    // A caret on a paragraph break is measured at the end of the block's content.
    const int x = qRound(line.cursorToX(std::min(FCaret, FIndex.contentEnd(block)) - FIndex.blockStart(block)));
    const int y = *top + qRound(line.y());
    const QRect caret(Margin + x, y, 1, qCeil(line.height()));
    // A 1-pixel-wide caret rectangle, empty unless it touches the viewport.
    return caret.intersects(viewport()->rect()) ? caret : QRect();
}

// ---------------------------------------------------------------------------
// Scrolling

void TReaderView::onScrollBarValueChanged(int value)
{
    // Set while syncScrollBar writes the bar, so its own setValue does not come back here as a
    // scroll.
    if (FSyncingBar) {
        return;
    }
    const QScrollBar* bar = scrollBar();
    if (value <= 0) {
        setTop(0, 0);
    } else if (value >= bar->maximum()) {
        scrollToEnd();
    } else {
        const qint64 delta = value - scrollPosition();
        // With a 600-pixel view, a move of 900 pixels stays within 1200 and scrolls line by line;
        // a move of 5000 jumps to the estimated block.
        if (std::abs(delta) <= qint64(RelativeScrollScreens) * viewHeight()) {
            scrollByPixels(delta);
        } else {
            scrollToPixel(value);
        }
    }
    // The bar is written back, as the text may have landed somewhere other than the value the user
    // dragged to.
    syncScrollBar();
    requestPaint();
}

void TReaderView::syncScrollBar()
{
    QScrollBar* bar = scrollBar();
    const int height = viewHeight();
    // Range is the total estimated height minus one view, never negative and capped to what an int
    // bar can hold.
    const qint64 maximum = std::clamp<qint64>(FLayouts.heights().total() - height, 0, std::numeric_limits<int>::max());
    FSyncingBar = true;
    bar->setRange(0, static_cast<int>(maximum));
    bar->setPageStep(std::max(1, height));
    bar->setSingleStep(FLayouts.lineHeight());
    // The value is clamped too, since the top position can exceed the maximum while the estimates
    // are off.
    bar->setValue(static_cast<int>(std::clamp<qint64>(scrollPosition(), 0, maximum)));
    FSyncingBar = false;
}

void TReaderView::scrollByPixels(qint64 delta)
{
    // Moves the top block and offset through real block heights. With a top block of 100 pixels,
    // offset 80 and delta 90, the offset 170 passes that block and leaves 70 in the next; if that
    // one is 50 high it passes again and leaves 20 in the third.
    qint64 offset = FTopOffset + delta;
    const int last = FIndex.blockCount() - 1;
    if (delta >= 0) {
        while (FTopBlock < last && offset >= FLayouts.height(FTopBlock)) {
            offset -= FLayouts.height(FTopBlock);
            ++FTopBlock;
        }
        // Forward movement stops in the last block, at most its full height in.
        offset = std::min<qint64>(offset, FLayouts.height(FTopBlock));
    } else {
        while (offset < 0 && FTopBlock > 0) {
            --FTopBlock;
            offset += FLayouts.height(FTopBlock);
        }
        // Backward movement stops at the very top of the text.
        offset = std::max<qint64>(offset, 0);
    }
    FTopOffset = static_cast<int>(offset);
    // A forward scroll may have left blank space below the text; the end clamp pulls it back.
    clampToEnd();
}

void TReaderView::scrollToPixel(qint64 y)
{
    if (y <= 0) {
        setTop(0, 0);
        return;
    }
    // Uses the estimated heights to pick the block, then keeps the pixel remainder as the offset
    // inside it.
    const int block = FLayouts.heights().blockAt(y);
    const qint64 offset = y - FLayouts.heights().top(block);
    // Measuring the block may find it shorter than its estimate.
    setTop(block, static_cast<int>(std::min<qint64>(offset, FLayouts.height(block) - 1)));
}

void TReaderView::scrollToEnd()
{
    const int height = viewHeight();
    // Adds block heights from the end until one view is covered. With a 600-pixel view and last
    // blocks of 300 and 400, covered reaches 700 at the second-to-last block and the offset into
    // it is 100.
    int block = FIndex.blockCount();
    int covered = 0;
    while (block > 0 && covered < height) {
        --block;
        covered += FLayouts.height(block);
    }
    if (covered < height) {
        // A text shorter than the view starts at its top.
        FTopBlock = FTopOffset = 0;
    } else {
        FTopBlock = block;
        FTopOffset = covered - height;
    }
}

void TReaderView::clampToEnd()
{
    // The last page ends with the text; nothing is shown below it.
    const int height = viewHeight();
    // Starts negative because the top block's first FTopOffset pixels are above the view.
    qint64 shown = -FTopOffset;
    for (int block = FTopBlock; block < FIndex.blockCount(); ++block) {
        shown += FLayouts.height(block);
        if (shown >= height) {
            return;
        }
    }
    scrollToEnd();
}

void TReaderView::setTop(int block, int offset)
{
    FTopBlock = std::clamp(block, 0, FIndex.blockCount() - 1);
    // A negative offset becomes 0; the end clamp then keeps the last page full.
    FTopOffset = std::max(offset, 0);
    clampToEnd();
}

std::optional<int> TReaderView::blockViewTop(int block, int limit) const
{
    // The block's top in view pixels, walked from the top block: with FTopOffset 30 and the next
    // two blocks 100 and 200 high, the block after them starts at 270. The walk gives up with
    // nullopt once beyond `limit`, which keeps far blocks cheap.
    qint64 y = -FTopOffset;
    if (block >= FTopBlock) {
        for (int b = FTopBlock; b < block; ++b) {
            y += FLayouts.height(b);
            if (y > limit) {
                return std::nullopt;
            }
        }
    } else {
        for (int b = FTopBlock - 1; b >= block; --b) {
            y -= FLayouts.height(b);
            if (y < -limit) {
                return std::nullopt;
            }
        }
    }
    return static_cast<int>(y);
}

TReaderView::TTextAnchor TReaderView::topAnchor() const
{
    const QTextLayout& layout = FLayouts.layout(FTopBlock);
    const QTextLine line = lineAtY(layout, FTopOffset, FLayouts.height(FTopBlock));
    // Stores the text position that starts the top line and how far into that line the view
    // begins; unlike a pixel offset, both survive a relayout.
    return {FIndex.blockStart(FTopBlock) + line.textStart(), FTopOffset - qRound(line.y())};
}

void TReaderView::restoreTopAnchor(const TTextAnchor& anchor)
{
    int block = 0;
    const QTextLine line = lineOf(anchor.position, &block);
    // The distance into the line is kept inside the line's new height, e.g. 15 pixels into a line
    // now 12 high becomes 11.
    const int intoLine = std::clamp(anchor.intoLine, 0, std::max(0, qCeil(line.height()) - 1));
    FTopBlock = block;
    FTopOffset = qRound(line.y()) + intoLine;
    clampToEnd();
}

void TReaderView::reflow()
{
    const int width = viewport()->width() - 2 * Margin;
    // The new width is compared only after raising it to at least 16; if it matches, only the end
    // is rechecked, since a taller viewport can leave blank space below the text.
    if (std::max(width, 16) != FLayouts.width()) {
        const TTextAnchor anchor = topAnchor();
        FLayouts.setWidth(width);
        restoreTopAnchor(anchor);
    } else {
        clampToEnd();
    }
    syncScrollBar();
}

int TReaderView::pageDownDistance() const
{
    // The line cut by the bottom edge becomes the top line, so a reader
    // paging through the book never loses a line.
    const int height = viewHeight();
    int top = -FTopOffset;
    for (int block = FTopBlock; block < FIndex.blockCount() && top < height; ++block) {
        const QTextLayout& layout = FLayouts.layout(block);
        const int blockHeight = FLayouts.height(block);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const int lineTop = top + qRound(layout.lineAt(i).y());
            if (lineTop < height && top + lineBottom(layout, i, blockHeight) > height) {
                // A cut line starting at or above the top edge, taller than the view, would make
                // no progress, so a full view height is used.
                return lineTop > 0 ? lineTop : height;
            }
        }
        top += blockHeight;
    }
    return height;
}

int TReaderView::pageUpDistance() const
{
    // The line cut by the top edge ends up whole at the bottom.
    const int height = viewHeight();
    const QTextLayout& layout = FLayouts.layout(FTopBlock);
    const int blockHeight = FLayouts.height(FTopBlock);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const int lineTop = qRound(layout.lineAt(i).y()) - FTopOffset;
        const int bottom = lineBottom(layout, i, blockHeight) - FTopOffset;
        // A line whose bottom already reaches the bottom edge would give no progress, so it falls
        // to the full height.
        if (lineTop < 0 && bottom > 0 && height - bottom > 0) {
            return height - bottom;
        }
    }
    return height;
}

void TReaderView::movePage(bool down, bool select)
{
    const QRect caret = cursorRect();
    // The caret's x and y on screen are measured before scrolling so it can land at the same place
    // on the new page; a remembered column wins over the caret's own x.
    const qreal x = FPreferredX >= 0 ? FPreferredX : (caret.isNull() ? 0 : caret.x() - Margin);
    const int caretY = caret.isNull() ? 0 : caret.center().y();
    const int wanted = down ? pageDownDistance() : -pageUpDistance();

    // Measure how far the text really moved from a block that was on screen,
    // as the ends of the text stop it short.
    const int reference = FTopBlock;
    const int referenceTop = -FTopOffset;
    scrollByPixels(wanted);
    // The reference block is measured again after scrolling; if it is too far to measure, the full
    // wanted distance is assumed.
    const int moved = referenceTop - blockViewTop(reference, 4 * viewHeight() + 4).value_or(referenceTop - wanted);

    // When the ends of the text stop the scroll short, the caret covers the rest itself: wanting
    // 580 but moving 200 sends the caret 380 pixels further, clamped inside the view.
    const int targetY = std::clamp(caretY + wanted - moved, 0, std::max(0, viewHeight() - 1));
    moveCaret(positionAt(QPoint(qRound(x) + Margin, targetY)), select);
    // Set after moveCaret so repeated paging keeps the same column.
    FPreferredX = x;
    syncScrollBar();
    requestPaint();
}

void TReaderView::wheelStep()
{
    // Each frame covers a quarter of what is left, so a notch eases out.
    const qint64 step = FWheelPending / 4 != 0 ? FWheelPending / 4 : FWheelPending;
    const qint64 before = scrollPosition();
    const int topBlock = FTopBlock;
    const int topOffset = FTopOffset;
    scrollByPixels(step);
    FWheelPending -= step;
    // No change at all means an end of the text blocks the scroll; the rest of the pending
    // distance is dropped.
    const bool stuck = FTopBlock == topBlock && FTopOffset == topOffset && before == scrollPosition();
    if (FWheelPending == 0 || stuck) {
        FWheelPending = 0;
        FWheelTimer.stop();
    }
    syncScrollBar();
    requestPaint();
}

void TReaderView::dragScrollStep()
{
    const int height = viewHeight();
    // How far the pointer is past the top or bottom edge, used as the scroll step, so a pointer
    // dragged further out scrolls faster.
    const int beyond = FDragPoint.y() < 0 ? FDragPoint.y() : FDragPoint.y() - height;
    if (beyond == 0 || !FSelecting) {
        FDragTimer.stop();
        return;
    }
    scrollByPixels(beyond);
    // The caret follows the pointer, with its y held inside the view.
    moveCaret(positionAt(QPoint(FDragPoint.x(), std::clamp(FDragPoint.y(), 0, std::max(0, height - 1)))), true);
    syncScrollBar();
    requestPaint();
}

// ---------------------------------------------------------------------------
// Positions and the caret

int TReaderView::snap(int position, bool forward) const
{
    // The caret never stands between CR and LF or inside a surrogate pair.
    const int p = std::clamp(position, 0, textLength());
    // E.g. with CR at 4 and LF at 5, position 5 becomes 4, or 6 when `forward` is set.
    if (p > 0 && p < textLength()) {
        const QChar before = FText[p - 1];
        const QChar at = FText[p];
        if ((before == QLatin1Char('\r') && at == QLatin1Char('\n')) || (before.isHighSurrogate() && at.isLowSurrogate())) {
            return forward ? p + 1 : p - 1;
        }
    }
    return p;
}

QTextLine TReaderView::lineOf(int position, int* block) const
{
    // `block` is optional; callers pass it to learn which block the line belongs to.
    const int b = FIndex.blockAt(position);
    if (block) {
        *block = b;
    }
    // A position on a paragraph break is clamped to the block's content end, so it maps to the
    // block's last line.
    const int inBlock = std::clamp(position - FIndex.blockStart(b), 0, FIndex.contentLength(b));
    return FLayouts.layout(b).lineForTextPosition(inBlock);
}

int TReaderView::positionAt(QPoint viewPoint) const
{
    const int y = viewPoint.y();
    int block = FTopBlock;
    int top = -FTopOffset;
    // The block holding `y` is found by walking real heights up or down from the top block.
    while (y < top && block > 0) {
        --block;
        top -= FLayouts.height(block);
    }
    if (y < top) {
        // A point above the first block maps to the start of the text.
        return 0;
    }
    const int last = FIndex.blockCount() - 1;
    while (block < last && y >= top + FLayouts.height(block)) {
        top += FLayouts.height(block);
        ++block;
    }
    const QTextLayout& layout = FLayouts.layout(block);
    // A point below the last block falls to its last line through lineAtY.
    const QTextLine line = lineAtY(layout, y - top, FLayouts.height(block));
    const int inBlock = line.xToCursor(viewPoint.x() - Margin);
    return snap(FIndex.blockStart(block) + inBlock);
}

int TReaderView::nextPosition(int position, QTextLayout::CursorMode mode) const
{
    const int block = FIndex.blockAt(position);
    const int start = FIndex.blockStart(block);
    const int inBlock = position - start;
    // Inside the content the layout decides the step by character or word; at the content end the
    // whole break, CR LF together, is stepped over to the next block.
    if (inBlock < FIndex.contentLength(block)) {
        return start + FLayouts.layout(block).nextCursorPosition(inBlock, mode);
    }
    return block + 1 < FIndex.blockCount() ? FIndex.blockStart(block + 1) : textLength();
}

int TReaderView::previousPosition(int position, QTextLayout::CursorMode mode) const
{
    const int block = FIndex.blockAt(position);
    const int start = FIndex.blockStart(block);
    // A position on the break is treated as the content end, so stepping back from it lands inside
    // the text.
    const int inBlock = std::min(position - start, FIndex.contentLength(block));
    if (inBlock > 0) {
        return start + FLayouts.layout(block).previousCursorPosition(inBlock, mode);
    }
    if (block == 0) {
        return 0;
    }
    // A block ending in a break is left at its content end, just before the break.
    if (FIndex.breakLength(block - 1) > 0) {
        return FIndex.contentEnd(block - 1);
    }
    // A cut inside a long paragraph: step over the character before it.
    const int previousStart = FIndex.blockStart(block - 1);
    return previousStart + FLayouts.layout(block - 1).previousCursorPosition(FIndex.contentLength(block - 1), mode);
}

int TReaderView::lineStart(int position) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    // The absolute position of the first character on the line holding `position`.
    return FIndex.blockStart(block) + line.textStart();
}

int TReaderView::lineEnd(int position) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    const int start = FIndex.blockStart(block);
    const int end = line.textStart() + line.textLength();
    const QTextLayout& layout = FLayouts.layout(block);
    if (line.lineNumber() + 1 < layout.lineCount()) {
        // The end of a wrapped line is the start of the next one; stop
        // before its last character so the caret stays on this line.
        return start + layout.previousCursorPosition(end);
    }
    return start + end;
}

// Counts lines across blocks, so moving down from a block's last line reaches the next block's
// first. Running past the last line gives the text end, and past the first line gives 0.
int TReaderView::verticalMove(int position, int lines) const
{
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    int target = line.lineNumber() + lines;
    while (target < 0 && block > 0) {
        --block;
        target += FLayouts.layout(block).lineCount();
    }
    while (target >= 0 && block < FIndex.blockCount() && target >= FLayouts.layout(block).lineCount()) {
        target -= FLayouts.layout(block).lineCount();
        if (++block == FIndex.blockCount()) {
            return textLength();
        }
    }
    if (target < 0) {
        return 0;
    }
    const QTextLine targetLine = FLayouts.layout(block).lineAt(target);
    // The landing x comes from caretX, so the remembered column holds across short lines.
    return snap(FIndex.blockStart(block) + targetLine.xToCursor(caretX()));
}

qreal TReaderView::caretX() const
{
    if (FPreferredX >= 0) {
        return FPreferredX;
    }
    int block = 0;
    const QTextLine line = lineOf(FCaret, &block);
    return line.cursorToX(std::min(FCaret, FIndex.contentEnd(block)) - FIndex.blockStart(block));
}

void TReaderView::moveCaret(int position, bool select)
{
    // Does not scroll; callers that need the caret on screen call ensureVisible afterwards.
    FCaret = snap(position);
    if (!select) {
        FAnchor = FCaret;
    }
    restartBlink();
    requestPaint();
}

void TReaderView::ensureVisible(int position)
{
    const int height = viewHeight();
    int block = 0;
    const QTextLine line = lineOf(position, &block);
    const int lineTop = qRound(line.y());
    const int lineHeight = qCeil(line.height());
    // A line more than two screens away is not walked to.
    const std::optional<int> blockTop = blockViewTop(block, RelativeScrollScreens * height);
    if (!blockTop) {
        // Far away: the line becomes the top line, as a bookmark is read on
        // from where it points.
        setTop(block, lineTop);
    } else if (*blockTop + lineTop < 0) {
        // A line above the view is scrolled to the top edge.
        scrollByPixels(*blockTop + lineTop);
    } else if (*blockTop + lineTop + lineHeight > height) {
        // A line below is scrolled up just enough to show its bottom, but never past its top when
        // the line is taller than the view: with a 600-pixel view and a 20-pixel line at 590, the
        // scroll is 10.
        scrollByPixels(std::min(*blockTop + lineTop + lineHeight - height, *blockTop + lineTop));
    }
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
    // Word boundaries are found in the block's layout text only, so a word is never taken across
    // blocks.
    const int block = FIndex.blockAt(position);
    const int start = FIndex.blockStart(block);
    const QString blockText = FLayouts.layout(block).text();
    const int inBlock = std::clamp(position - start, 0, int(blockText.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, blockText);
    finder.setPosition(inBlock);
    // A position already on a boundary starts the word there; otherwise the start is the previous
    // boundary.
    const qsizetype from = finder.isAtBoundary() ? inBlock : finder.toPreviousBoundary();
    finder.setPosition(inBlock);
    const qsizetype to = finder.toNextBoundary();
    // Without a usable word, one character (or one break) is selected instead.
    if (from < 0 || to < 0 || from >= to) {
        FAnchor = FCaret = snap(position);
        moveCaret(nextPosition(FCaret, QTextLayout::SkipCharacters), true);
        return;
    }
    FAnchor = start + static_cast<int>(from);
    moveCaret(start + static_cast<int>(to), true);
}

void TReaderView::restartBlink()
{
    // A restart always shows the caret, so it never vanishes right after a move.
    FCaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        // Each phase lasts half the flash time; without focus or with blinking turned off the
        // caret stays steady.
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
    // Refuses an edit that would push the length past int range, before anything changes; `from`
    // and `to` are expected to satisfy 0 <= from <= to <= textLength().
    if (qint64(textLength()) - (to - from) + text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("text too long for the reading view");
    }
    TTextAnchor anchor = topAnchor();
    FText.replace(from, to - from, text);
    // The index and the layouts are patched only for the blocks the edit touched.
    const TBlockChange change = FIndex.update(FText, from, to - from, static_cast<int>(text.size()));
    FLayouts.replaceBlocks(change);
    // The top anchor is shifted with the text: at 50, replacing 10..20 with 3 characters moves it
    // to 43; an anchor inside the replaced range goes to `from`.
    if (anchor.position >= to) {
        anchor.position += static_cast<int>(text.size()) - (to - from);
    } else if (anchor.position > from) {
        anchor.position = from;
    }
    restoreTopAnchor(anchor);
    // The caret lands after the inserted text; ensureVisible also resyncs the bar and repaints.
    FCaret = FAnchor = snap(from + static_cast<int>(text.size()));
    FPreferredX = -1;
    ensureVisible(FCaret);
    restartBlink();
}

void TReaderView::deleteBackward()
{
    if (hasSelection()) {
        replaceSelection(QString());
    } else if (FCaret > 0) {
        // Removes one whole cluster or a whole CR LF break, as previousPosition steps over them
        // together.
        replaceRange(previousPosition(FCaret, QTextLayout::SkipCharacters), FCaret, QString());
    }
}

void TReaderView::deleteForward()
{
    if (hasSelection()) {
        replaceSelection(QString());
    } else if (FCaret < textLength()) {
        replaceRange(FCaret, nextPosition(FCaret, QTextLayout::SkipCharacters), QString());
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
    if (!pasted.isEmpty()) {
        replaceSelection(pasted);
    }
}

void TReaderView::selectAll()
{
    FAnchor = 0;
    FCaret = textLength();
    restartBlink();
    requestPaint();
}

bool TReaderView::handleCommand(QKeyEvent* event)
{
    // Matched against the platform's standard key sequences.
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
    // Control moves by words; Shift keeps the anchor so the selection grows.
    const QTextLayout::CursorMode mode = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    int target = FCaret;
    bool keepX = false;
    switch (event->key()) {
    case Qt::Key_Left:
        // Left or Right without modifiers collapse a selection to its edge instead of moving.
        target = hasSelection() && !select && !control ? selStart() : previousPosition(FCaret, mode);
        break;
    case Qt::Key_Right:
        target = hasSelection() && !select && !control ? selectionEnd() : nextPosition(FCaret, mode);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The column is read before moving, so a series of Up or Down presses keeps it.
        const qreal x = caretX();
        target = verticalMove(FCaret, event->key() == Qt::Key_Up ? -1 : 1);
        FPreferredX = x;
        keepX = true;
        break;
    }
    case Qt::Key_Home:
        // With Control, Home and End go to the ends of the text rather than of the line.
        target = control ? 0 : lineStart(FCaret);
        break;
    case Qt::Key_End:
        target = control ? textLength() : lineEnd(FCaret);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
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
    // Shift and keypad modifiers still count as plain typing.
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
    // Keys with Control, Alt or Meta are left to others.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString typed = event->text();
    if (!isPrintable(typed)) {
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
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Accepts the standard editing sequences and any key without Control, Alt or Meta except
        // Escape, so they reach keyPressEvent.
        if (key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste
            || key == QKeySequence::SelectAll || (plain && key->key() != Qt::Key_Escape)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TReaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, FBackColor);
    const int height = viewHeight();
    int y = -FTopOffset;
    // Blocks are walked from the top block until the view height is filled.
    for (int block = FTopBlock; block < FIndex.blockCount() && y < height; ++block) {
        const int blockHeight = FLayouts.height(block);
        // Only blocks overlapping the clip are drawn; QRect's bottom is inclusive, hence the +1.
        if (y + blockHeight > clip.top() && y < clip.bottom() + 1) {
            paintBlock(painter, block, y, clip);
        }
        y += blockHeight;
    }
    painter.end();
    // Trimming runs after the painter ends, with the screen's layouts just used.
    FLayouts.trim();
    // What the screen just laid out teaches the estimates of the rest. That
    // is a pass over every block, so it waits until the text is on screen;
    // the top block stays where it is and only the thumb moves.
    if (FLayouts.refinementDue() && !FRefinementQueued) {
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
    const QPointF origin(Margin, y);
    // A selection stays visible without focus unless hiding is on.
    const bool showSelection = hasSelection() && (!FHideSelection || hasFocus());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;

    QList<QTextLayout::FormatRange> selections;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    // Only the block's content is highlighted; a selected break is shown by the mark below.
    if (showSelection && selStart() < contentEnd && selectionEnd() > start) {
        const int from = std::max(selStart(), start) - start;
        const int to = std::min(selectionEnd(), contentEnd) - start;
        selections.append({from, to - from, selected});
    }
    painter.setPen(FFontColor);
    layout.draw(&painter, origin, selections, clip);

    if (showSelection && FIndex.breakLength(block) > 0 && selStart() <= contentEnd && selectionEnd() > contentEnd) {
        // A selected paragraph break shows as a blank at the end of the line.
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        const QRectF mark(origin.x() + last.naturalTextWidth(), y + last.y(),
                          QFontMetricsF(FLayouts.font()).horizontalAdvance(QLatin1Char(' ')), last.height());
        painter.fillRect(mark, selected.background());
    }

    // A block owns positions up to the next block's start, so a caret on a break draws in its
    // block; the last block's bound lies past the text end so a caret at the end draws in it.
    const int blockEnd = block + 1 < FIndex.blockCount() ? FIndex.blockStart(block + 1) : textLength() + 1;
    const bool caretHere = FCaret >= start && FCaret < blockEnd;
    if (caretHere && hasFocus() && FCaretShown) {
        // A caret on the break draws at the content end.
        layout.drawCursor(&painter, origin, std::min(FCaret, contentEnd) - start, 1);
    }
    if (caretHere && !FPreedit.isEmpty()) {
        // The input method's unfinished text, underlined at the caret.
        const QTextLine line = layout.lineForTextPosition(std::min(FCaret, contentEnd) - start);
        const QPointF at(origin.x() + line.cursorToX(std::min(FCaret, contentEnd) - start), y + line.y());
        const QFontMetricsF metrics(FLayouts.font());
        const QRectF box(at, QSizeF(metrics.horizontalAdvance(FPreedit), line.height()));
        // The preedit text is painted over the text at the caret, on the background colour.
        painter.fillRect(box, FBackColor);
        painter.setFont(FLayouts.font());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, FPreedit);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
}

void TReaderView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A width change relays out the text and keeps the reader's place.
    reflow();
}

// Bar changes reach the view through onScrollBarValueChanged and paintEvent draws from FTopBlock
// and FTopOffset, so the base class's pixel shift is not wanted.
void TReaderView::scrollContentsBy(int, int)
{
    // The view paints from its own scroll position; nothing to move.
}

void TReaderView::keyPressEvent(QKeyEvent* event)
{
    // Commands are tried first so Ctrl+C is not taken as navigation or typing; an ignored key goes
    // on to the parent.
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
    // Shift extends from the existing anchor instead of starting a new selection.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    FPreferredX = -1;
    moveCaret(positionAt(event->position().toPoint()), extend);
    // A drag selection starts; mouseMoveEvent extends it until release.
    FSelecting = true;
    FDragPoint = event->position().toPoint();
}

void TReaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    FDragPoint = event->position().toPoint();
    const int height = viewHeight();
    // The hit test uses y held inside the view, so a pointer above or below still selects to the
    // visible edge.
    moveCaret(positionAt(QPoint(FDragPoint.x(), std::clamp(FDragPoint.y(), 0, std::max(0, height - 1)))), true);
    // Outside the view the drag timer keeps scrolling even when the mouse stands still.
    if (FDragPoint.y() < 0 || FDragPoint.y() >= height) {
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
    // Ends the drag so a following move does not change the word selection.
    FSelecting = false;
}

void TReaderView::wheelEvent(QWheelEvent* event)
{
    if (!event->pixelDelta().isNull()) {
        // Pixel deltas, as from touchpads, scroll at once without easing.
        scrollByPixels(-event->pixelDelta().y());
        syncScrollBar();
        requestPaint();
    } else {
        // Angle deltas add up until a whole notch: at 120 per notch, 3 lines per notch and
        // 20-pixel lines, +120 adds -60 pending pixels (upward), and a partial 60 waits in
        // FWheelAngleRest.
        FWheelAngleRest += event->angleDelta().y();
        const int notches = FWheelAngleRest / QWheelEvent::DefaultDeltasPerStep;
        FWheelAngleRest -= notches * QWheelEvent::DefaultDeltasPerStep;
        FWheelPending -= qint64(notches) * QApplication::wheelScrollLines() * FLayouts.lineHeight();
        if (FWheelPending != 0 && !FWheelTimer.isActive()) {
            FWheelTimer.start(WheelFrameMs, this);
        }
    }
    event->accept();
}

void TReaderView::contextMenuEvent(QContextMenuEvent* event)
{
    if (FContextMenu) {
        // Shown at the event's global position; without a menu the event goes on to the parent.
        FContextMenu->popup(event->globalPos());
        event->accept();
    } else {
        event->ignore();
    }
}

void TReaderView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gaining focus shows the caret and restarts blinking.
    restartBlink();
    viewport()->update();
}

void TReaderView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    FBlinkTimer.stop();
    viewport()->update();
}

void TReaderView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FBlinkTimer.timerId()) {
        // Only the caret's rectangle, widened a pixel on each side, is repainted on each blink.
        FCaretShown = !FCaretShown;
        const QRect caret = cursorRect();
        if (!caret.isNull()) {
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
            // The replaced range is given relative to the caret; it is selected and then replaced
            // by the committed text, snapped so pairs stay whole.
            const int from = snap(FCaret + event->replacementStart());
            const int to = snap(from + event->replacementLength(), true);
            FAnchor = from;
            FCaret = to;
        }
        replaceSelection(event->commitString());
    }
    // An empty preedit string clears the underlined text.
    FPreedit = event->preeditString();
    requestPaint();
    event->accept();
}

QVariant TReaderView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Positions are given relative to the caret's block, since the surrounding text is only that
    // block's content.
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
        return std::min(FCaret, contentEnd) - start;
    case Qt::ImAnchorPosition:
        // The anchor is clamped into the caret's block so it stays inside the surrounding text.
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
    // Held back while beginUpdate levels are open; endUpdate repaints once at the end.
    if (FUpdateDepth == 0) {
        viewport()->update();
    }
}

int TReaderView::viewHeight() const
{
    // The visible text height in pixels, used for paging, clamping and scroll ranges.
    return viewport()->height();
}
