/*
 * Shows the reader's text either scrolling, through the base view, or cut into pages shown one or
 * two to a spread. In pages, relayout sets the layout width and page height from columns(), and
 * showPages picks the first page and, with two columns, the one after it; syncPosition then keeps
 * the base view's scroll position at the first page's start. Turns go through turn(), which grabs
 * the spread before and after and lets FTurn slide one over the other in paintTurn. The chapter's
 * pages are counted in timer slices begun after a paint, and pageNumber reads the page starts that
 * counting has made known in FPages. Each input and paint handler hands off to the base view when
 * not in pages.
 */
#include "view/PagedView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <tuple>

#include "view/ViewKeys.h"

namespace {

constexpr int TurnMs = 180;
// Room above and below the lines, at most; a low window gives some up.
constexpr int PagePadding = 14;
// Counting pages runs between events in slices this short, so a turn asked
// meanwhile waits no longer.
constexpr int CountSliceMs = 4;
// A notch of the wheel, in eighths of a degree; a touchpad's pixels.
constexpr int WheelNotch = 120;
// Vertical pixels of a touchpad scroll that make one turn.
constexpr int TouchpadTurnPixels = 80;

// Used as the width of one character for the gutter and the narrowest column; at least 1 so those
// sizes stay positive.
qreal ideographWidth(const QFont& font)
{
    return std::max<qreal>(1, QFontMetricsF(font).horizontalAdvance(QChar(0x4E2D)));
}

} // namespace

TPagedView::TPagedView(QWidget* parent)
    : TReaderView(parent)
    , FPages(FIndex, FLayouts)
    , FTurn(new QVariantAnimation(this))
{
    FTurn->setStartValue(0.0);
    FTurn->setEndValue(1.0);
    FTurn->setDuration(TurnMs);
    FTurn->setEasingCurve(QEasingCurve::OutCubic);
    // Each frame of the slide repaints the viewport, and paintEvent draws paintTurn while the
    // animation runs.
    connect(FTurn, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // Ended or cut short by the next turn, the slide lets its frames go.
    connect(FTurn, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        // Stopped comes both at the slide's natural end and when stop() cuts it short; the repaint
        // then shows the spread itself.
        if (state == QAbstractAnimation::Stopped) {
            FFromFrame = FToFrame = QPixmap();
            viewport()->update();
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // An attached external bar is connected in attachScrollBar instead, so one bar move never
        // runs onBarMoved twice.
        if (!FExternalBar) {
            onBarMoved();
        }
    });
}

TPagedView::~TPagedView()
{
    // A slide still running would stop as the widgets go and ask a viewport
    // already gone to repaint.
    disconnect(FTurn, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Mode and settings

void TPagedView::setPageMode(TPageMode mode)
{
    if (mode == FMode) {
        return;
    }
    // Read before FMode changes, since topPosition answers from the mode in force.
    const int keep = topPosition();
    FTurn->stop();
    FMode = mode;
    viewport()->setCursor(paged() ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (paged()) {
        relayout(keep);
    } else {
        // Leaving pages drops the counting and the page starts; the scrolling view reflows and
        // puts `keep` at its top.
        FCountTimer.stop();
        FPages.clear();
        reflow();
        FPosition.restore({keep, 0});
        syncScrollBar();
        restartBlink();
        requestPaint();
    }
    emit pageShown();
}

int TPagedView::columnCount() const
{
    return columns().count;
}

void TPagedView::setChapterStarts(std::vector<int> starts)
{
    std::sort(starts.begin(), starts.end());
    FChapterStarts = std::move(starts);
    // With chapter breaks off an empty list goes in, and setBreaks then forgets every page, since
    // breaks were removed.
    FPages.setBreaks(FChapterBreaks ? FChapterStarts : std::vector<int>());
    // Other breaks make other pages; those counted so far may be gone.
    FCount = {};
    if (paged()) {
        // Shows the page now holding the old first start, which also starts a fresh count.
        showPages(FPages.pageAt(FFirst.start));
    }
}

void TPagedView::setChapterBreaks(bool on)
{
    if (on == FChapterBreaks) {
        return;
    }
    FChapterBreaks = on;
    // Reapplies the same starts so that only the break list changes.
    setChapterStarts(FChapterStarts);
}

void TPagedView::setTurnAnimation(bool on)
{
    FAnimate = on;
    if (!on) {
        FTurn->stop();
    }
}

bool TPagedView::turning() const
{
    return FTurn->state() == QAbstractAnimation::Running;
}

TPagedView::TColumns TPagedView::columns() const
{
    TColumns result;
    // Example: a viewport 800 wide with margins 40 and 40 gives room 720; a character 20 wide
    // gives gutter max(80, 40) = 80 and halfWidth (720 - 80) / 2 = 320.
    const auto [left, right] = shownMargins();
    const int room = viewport()->width() - left - right;
    const int height = viewport()->height();
    const qreal charWidth = ideographWidth(FLayouts.font());
    const int gutter = std::max(left + right, qRound(2 * charWidth));
    const int halfWidth = (room - gutter) / 2;
    // A viewport 80 high gives top min(14, 10) = 10 and a page height of 60.
    result.top = std::min(PagePadding, height / 8);
    result.height = std::max(1, height - 2 * result.top);
    if (FMode == TPageMode::Double && halfWidth >= MinColumnChars * charWidth) {
        result.count = 2;
        result.width = halfWidth;
        result.left[0] = left;
        result.left[1] = left + halfWidth + gutter;
    } else {
        result.width = room;
        result.left[0] = result.left[1] = left;
    }
    return result;
}

// Lays the text out for the columns as they are now and shows the page
// holding `keep`, the first character shown before.
void TPagedView::relayout(int keep)
{
    const TColumns geometry = columns();
    // The slide's frames were drawn for the old geometry.
    FTurn->stop();
    FLayouts.setWidth(geometry.width);
    FPosition.setHeight(geometry.height);
    FPages.setHeight(geometry.height);
    // Cleared even when setHeight kept the height, because a new width moves the lines.
    FPages.clear();
    FCount = {};
    showPages(FPages.pageAt(keep));
}

void TPagedView::showPages(const TPage& first)
{
    FFirst = first;
    FSecond.reset();
    if (columnCount() == 2) {
        // No second page at the text's end; the second column then stays empty.
        FSecond = FPages.next(first);
    }
    syncPosition();
    // Only resets the count on a new chapter; the slices themselves are started by paintEvent.
    startCount();
    requestPaint();
    emit pageShown();
}

void TPagedView::showPosition(int position)
{
    position = std::clamp(position, 0, textLength());
    // A position already in the spread [FFirst.start, spreadEnd()) changes nothing, so the pages
    // on show don't jump.
    if (position >= FFirst.start && position < spreadEnd()) {
        return;
    }
    FTurn->stop();
    showPages(FPages.pageAt(position));
}

void TPagedView::turn(const TPage& first, bool forward)
{
    // A hidden or empty viewport would only yield empty frames, so the page changes without a
    // slide.
    const bool animate = FAnimate && isVisible() && !viewport()->size().isEmpty();
    FTurn->stop();
    if (animate) {
        // Grabbed before showPages replaces FFirst, and FToFrame after it; swapping the order
        // would slide a page onto itself.
        FFromFrame = grabSpread();
    }
    showPages(first);
    if (animate) {
        FToFrame = grabSpread();
        FTurnForward = forward;
        FTurn->start();
    }
}

int TPagedView::spreadEnd() const
{
    return FSecond ? FSecond->end : FFirst.end;
}

// The scroll position follows the page, so the scroll bar, the glyphs
// warmed next and what the base view reports stay true.
void TPagedView::syncPosition()
{
    // Offset 0 puts the page's first character at the top of the scrolling position.
    FPosition.restore({FFirst.start, 0});
    stopWheel();
    syncScrollBar();
}

void TPagedView::onBarMoved()
{
    // The bar moved the scroll position; the page that holds its top line
    // comes on show.
    if (paged() && !FSyncingBar) {
        // Small bar moves within the spread leave it as it is, since showPosition ignores
        // positions already shown.
        showPosition(FPosition.anchor().position);
    }
}

bool TPagedView::nextPage()
{
    // Turning from the second page moves a two-column spread on by two pages.
    const std::optional<TPage> next = FPages.next(FSecond ? *FSecond : FFirst);
    if (!next) {
        return false;
    }
    turn(*next, true);
    return true;
}

bool TPagedView::previousPage()
{
    std::optional<TPage> previous = FPages.previous(FFirst);
    if (!previous) {
        return false;
    }
    if (columnCount() == 2) {
        // Steps back two pages with two columns, so the new spread ends where the old began; near
        // the text's top only one page may be there.
        if (const std::optional<TPage> before = FPages.previous(*previous)) {
            previous = before;
        }
    }
    turn(*previous, false);
    return true;
}

TPageNumber TPagedView::pageNumber() const
{
    if (!paged() || !FCount.begun()) {
        return {};
    }
    TPageNumber number;
    // The number is known once counting has passed the first page's start. Example: starts 0, 500
    // and 1000 known from 0 and FFirst.start 1000 give knownStarts(0, 1001) = 3.
    if (FCount.reached > FFirst.start || FCount.from == FFirst.start) {
        number.first = FPages.knownStarts(FCount.from, FFirst.start + 1);
        // The second page is numbered only if it starts inside the chapter.
        number.last = FSecond && FSecond->start < FCount.to ? number.first + 1 : number.first;
    }
    if (FCount.done()) {
        number.count = FPages.knownStarts(FCount.from, FCount.to);
    }
    return number;
}

// ---------------------------------------------------------------------------
// Counting the chapter's pages

void TPagedView::startCount()
{
    // The chapter is the last start at or before FFirst.start. Example: starts {0, 3000, 9000} and
    // FFirst.start 3000 give chapter 3000 and to 9000; before the first start the chapter is 0,
    // after the last it runs to textEnd().
    const auto after = std::upper_bound(FChapterStarts.begin(), FChapterStarts.end(), FFirst.start);
    const int chapterStart = after == FChapterStarts.begin() ? 0 : *std::prev(after);
    const int to = after == FChapterStarts.end() ? FPages.textEnd() : *after;
    // Turning within one chapter keeps the count made so far.
    if (FCount.chapter != chapterStart || FCount.to != to) {
        // Counted after the page on show is painted, a slice at a time.
        FCount = {chapterStart, to};
    }
}

void TPagedView::countStep()
{
    // What the status line can tell: that counting began, the number of
    // the page on show, the chapter's count.
    const auto known = [this] {
        // Compared before and after a slice, so the signal fires only when one of these changes,
        // not on each slice.
        return std::tuple(FCount.begun(), FCount.reached > FFirst.start, FCount.done());
    };
    const auto knownBefore = known();
    QElapsedTimer slice;
    slice.start();
    if (!FCount.begun()) {
        // The first slice starts from the start of the page holding the chapter's start, which is
        // the chapter's own line when chapters break pages.
        FCount.from = FCount.reached = FPages.pageAt(FCount.chapter).start;
    }
    while (!FCount.done() && slice.elapsed() < CountSliceMs) {
        // An empty page at `reached` makes next() fill the page that starts there; at the text's
        // end there is none and `reached` jumps to `to`.
        const std::optional<TPage> next = FPages.next({FCount.reached, FCount.reached});
        FCount.reached = next ? next->end : FCount.to;
    }
    // The pages on show were used last, so trimming keeps them laid out.
    FPages.lines(FFirst);
    if (FSecond) {
        FPages.lines(*FSecond);
    }
    FLayouts.trim();
    if (FCount.done()) {
        FCountTimer.stop();
    }
    if (known() != knownBefore) {
        emit pageShown();
    }
}

// ---------------------------------------------------------------------------
// The text view's operations

void TPagedView::setIndexedText(const QString& text, TParagraphIndex index)
{
    // The breaks and page starts point into the old text, so they go before the base view takes
    // the new one.
    FChapterStarts.clear();
    FPages.setBreaks({});
    FPages.clear();
    TReaderView::setIndexedText(text, std::move(index));
    if (paged()) {
        relayout(0);
    }
}

int TPagedView::topPosition() const
{
    return paged() ? FFirst.start : TReaderView::topPosition();
}

void TPagedView::setTopPosition(int position)
{
    if (!paged()) {
        TReaderView::setTopPosition(position);
        return;
    }
    // The caret goes where the scrolling view puts it; the page holding it
    // is what shows.
    FCaret = FAnchor = FNavigator.snap(std::clamp(position, 0, textLength()), true);
    FPreferredX = -1;
    showPosition(position);
    // Runs even when showPosition returned early, so the scroll position is back at the page's top
    // either way.
    syncPosition();
    requestPaint();
}

int TPagedView::bottomPosition() const
{
    // The last page ends at textEnd(), one past the text's length, hence the limit.
    return paged() ? std::min(spreadEnd(), textLength()) : TReaderView::bottomPosition();
}

void TPagedView::setSelStart(int position)
{
    TReaderView::setSelStart(position);
    followSelection();
}

void TPagedView::setSelLength(int length)
{
    TReaderView::setSelLength(length);
    followSelection();
}

void TPagedView::setHideSelection(bool hide)
{
    TReaderView::setHideSelection(hide);
    followSelection();
}

// The scrolling view brought a shown selection into view by scrolling; on
// pages its page comes on show instead, and the scroll position returns to
// the page's top either way.
void TPagedView::followSelection()
{
    if (!paged()) {
        return;
    }
    if (!FHideSelection) {
        // A hidden selection leaves the page as it is.
        showPosition(selStart());
    }
    syncPosition();
}

QRect TPagedView::caretRect() const
{
    if (!paged()) {
        return TReaderView::caretRect();
    }
    const TColumns geometry = columns();
    for (int column = 0; column < 2; ++column) {
        const std::optional<TPage> page = column == 0 ? std::optional<TPage>(FFirst) : FSecond;
        // A page holds the caret when start <= caret < end.
        if (!page || FCaret < page->start || FCaret >= page->end) {
            continue;
        }
        const std::vector<TPageMap::TLine> lines = FPages.lines(*page);
        // The caret's line is the last one starting at or before it.
        const auto line = std::find_if(lines.rbegin(), lines.rend(), [&](const TPageMap::TLine& candidate) {
            return FPages.startOf(candidate) <= FCaret;
        });
        if (line == lines.rend()) {
            return {};
        }
        // The caret's x in its line is moved into the column and then into the view's coordinates.
        const int x = geometry.left[column] + qRound(FNavigator.xOf(FCaret));
        return QRect(x, geometry.top + line->top, 1, FLayouts.lineHeight()).translated(viewport()->pos());
    }
    return {};
}

void TPagedView::setViewFont(const QFont& font)
{
    // Taken before the base view relays its text out in the new font.
    const int keep = topPosition();
    TReaderView::setViewFont(font);
    if (paged()) {
        relayout(keep);
    }
}

void TPagedView::setReadingLayout(const TReadingLayout& layout)
{
    const int keep = topPosition();
    TReaderView::setReadingLayout(layout);
    if (paged()) {
        relayout(keep);
    }
}

void TPagedView::attachScrollBar(QScrollBar* bar)
{
    TReaderView::attachScrollBar(bar);
    if (bar) {
        // Moves of an external bar drive the pages as the built-in bar's do.
        connect(bar, &QScrollBar::valueChanged, this, &TPagedView::onBarMoved);
    }
}

// ---------------------------------------------------------------------------
// Painting

void TPagedView::paintEvent(QPaintEvent* event)
{
    if (!paged()) {
        TReaderView::paintEvent(event);
        return;
    }
    if (settleLayouts()) {
        // The lines of a long paragraph moved: its pages are found anew.
        FPages.clear();
        FCount = {};
        showPages(FPages.pageAt(FFirst.start));
    }
    QPainter painter(viewport());
    // While sliding, only the two frames are drawn; the Stopped handler's repaint brings back
    // afterPaint and counting.
    if (turning() && !FFromFrame.isNull()) {
        paintTurn(painter);
        return;
    }
    renderSpread(painter);
    painter.end();
    afterPaint();
    if (FCount.chapter >= 0 && !FCount.done() && !FCountTimer.isActive()) {
        // A zero timer runs the first slice once pending events are handled; countStep stops it
        // when the count is done.
        FCountTimer.start(0, this);
    }
}

void TPagedView::renderSpread(QPainter& painter)
{
    const TColumns geometry = columns();
    painter.fillRect(viewport()->rect(), FBackColor);
    // Pages show no caret; the selection shows what a click or a find chose.
    FCaretShown = false;
    renderPage(painter, FFirst, 0, geometry);
    if (geometry.count == 2) {
        QColor rule = FFontColor;
        rule.setAlphaF(0.15f);
        // The rule is drawn at the gutter's middle, the same x pagePositionAt splits clicks at.
        const int x = (geometry.left[0] + geometry.width + geometry.left[1]) / 2;
        painter.fillRect(QRect(x, geometry.top, 1, geometry.height), rule);
        if (FSecond) {
            renderPage(painter, *FSecond, 1, geometry);
        }
    }
}

void TPagedView::renderPage(QPainter& painter, const TPage& page, int column, const TColumns& geometry)
{
    const std::vector<TPageMap::TLine> lines = FPages.lines(page);
    if (lines.empty()) {
        return;
    }
    // Only the page's own lines: those of its blocks before and after it
    // belong to other pages.
    const int shiftX = geometry.left[column] - leftMargin();
    // The clip ends at the last line's bottom, so later lines of a block paintBlock draws whole
    // stay hidden, and starts at the page's top, hiding its earlier lines.
    const QRect clip(leftMargin() - geometry.left[0], 0, geometry.width + 2 * geometry.left[0],
                     lines.back().top + FLayouts.lineHeight());
    painter.save();
    painter.translate(shiftX, geometry.top);
    painter.setClipRect(clip);
    int painted = -1;
    for (const TPageMap::TLine& line : lines) {
        if (line.block != painted) {
            painted = line.block;
            // Each block is painted once, placed so its line `line.line` lands at that line's top;
            // a block begun on an earlier page gets a negative y.
            paintBlock(painter, line.block, line.top - FLayouts.lineTop(line.line), clip);
        }
    }
    painter.restore();
}

QPixmap TPagedView::grabSpread()
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels so the frames stay sharp on high-density screens; renderSpread fills
    // the background first.
    QPixmap frame(viewport()->size() * ratio);
    frame.setDevicePixelRatio(ratio);
    QPainter painter(&frame);
    renderSpread(painter);
    return frame;
}

// The page turned to slides in over the one left, from the side it lies on.
void TPagedView::paintTurn(QPainter& painter)
{
    const qreal progress = FTurn->currentValue().toReal();
    const int width = viewport()->width();
    const int direction = FTurnForward ? 1 : -1;
    // Example, forward: at progress 0 shift is the width, the old frame at 0 and the new off to
    // the right; at 1 shift is 0, the old at minus the width and the new at 0. Backward the new
    // comes from the left.
    const int shift = qRound(direction * (1.0 - progress) * width);
    painter.drawPixmap(shift - direction * width, 0, FFromFrame);
    painter.drawPixmap(shift, 0, FToFrame);
}

void TPagedView::resizeEvent(QResizeEvent* event)
{
    if (!paged()) {
        TReaderView::resizeEvent(event);
        return;
    }
    // The base view's own resize handling is skipped; the pages are laid out anew around the first
    // start.
    QAbstractScrollArea::resizeEvent(event);
    relayout(FFirst.start);
}

// ---------------------------------------------------------------------------
// Input

void TPagedView::keyPressEvent(QKeyEvent* event)
{
    if (!paged()) {
        TReaderView::keyPressEvent(event);
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    // First and Last show the page holding the text's start or end.
    switch (PageKeyOf(*event)) {
    case TPageKey::Next:
        nextPage();
        break;
    case TPageKey::Previous:
        previousPage();
        break;
    case TPageKey::First:
        showPosition(0);
        break;
    case TPageKey::Last:
        showPosition(textLength());
        break;
    case TPageKey::None:
        // Pages are not edited; what would type is swallowed.
        if (!IsViewKey(*event)) {
            // Ignored keys go on to the parent.
            event->ignore();
        }
        break;
    }
}

int TPagedView::pagePositionAt(QPoint point)
{
    const TColumns geometry = columns();
    // The gutter's middle parts the columns.
    const int gutterMiddle = (geometry.left[0] + geometry.width + geometry.left[1]) / 2;
    // Clicks right of the gutter's middle fall in the second column.
    const int column = geometry.count == 2 && point.x() >= gutterMiddle ? 1 : 0;
    const TPage page = column == 1 && FSecond ? *FSecond : FFirst;
    if (column == 1 && !FSecond) {
        // An empty second column maps to the end of the first page, at most the text's length.
        return std::min(FFirst.end, textLength());
    }
    const std::vector<TPageMap::TLine> lines = FPages.lines(page);
    const int y = point.y() - geometry.top;
    // The last line whose top is at or above y; a point above the first line takes the first, one
    // below the last takes the last.
    auto line = std::find_if(lines.rbegin(), lines.rend(), [y](const TPageMap::TLine& candidate) {
        return candidate.top <= y;
    });
    const TPageMap::TLine& hit = line == lines.rend() ? lines.front() : *line;
    const QTextLine textLine = FLayouts.layout(hit.block).lineAt(hit.line);
    return FNavigator.snap(FIndex.blockStart(hit.block) + textLine.xToCursor(point.x() - geometry.left[column]));
}

bool TPagedView::sideClick(QPoint point, bool* forward) const
{
    // Example: a width of 900 turns back for x below 300 and forward from 600; the middle third
    // does not turn.
    const int third = viewport()->width() / 3;
    if (point.x() < third) {
        *forward = false;
        return true;
    }
    if (point.x() >= viewport()->width() - third) {
        *forward = true;
        return true;
    }
    return false;
}

void TPagedView::mousePressEvent(QMouseEvent* event)
{
    if (!paged() || event->button() != Qt::LeftButton) {
        TReaderView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    FPressPoint = event->position().toPoint();
    FDragged = false;
    FSelecting = true;
    // The press already moves the caret, with Shift extending the selection from it.
    moveCaret(pagePositionAt(FPressPoint), event->modifiers() & Qt::ShiftModifier);
}

void TPagedView::mouseMoveEvent(QMouseEvent* event)
{
    if (!paged()) {
        TReaderView::mouseMoveEvent(event);
        return;
    }
    if (!FSelecting || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // Selecting begins only past the drag distance, so a plain click on a side turns a page
    // instead.
    if ((point - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        FDragged = true;
    }
    if (FDragged) {
        moveCaret(pagePositionAt(point), true);
    }
}

void TPagedView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!paged()) {
        TReaderView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    FSelecting = false;
    bool forward = true;
    // A click that dragged selected text and does not turn.
    if (!FDragged && sideClick(event->position().toPoint(), &forward)) {
        forward ? nextPage() : previousPage();
    }
}

void TPagedView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!paged() || event->button() != Qt::LeftButton) {
        TReaderView::mouseDoubleClickEvent(event);
        return;
    }
    // On the sides a quick second click turns one more page.
    const QPoint point = event->position().toPoint();
    bool forward = true;
    if (sideClick(point, &forward)) {
        // Makes the release after a double click on a side behave as a click, so it turns another
        // page.
        FSelecting = true;
        FDragged = false;
        return;
    }
    selectWordAt(pagePositionAt(point));
    FSelecting = false;
}

void TPagedView::wheelEvent(QWheelEvent* event)
{
    if (!paged()) {
        TReaderView::wheelEvent(event);
        return;
    }
    event->accept();
    const bool pixels = !event->pixelDelta().isNull();
    const int step = pixels ? TouchpadTurnPixels : WheelNotch;
    const int delta = pixels ? event->pixelDelta().y() : event->angleDelta().y();
    // A turn the other way starts afresh.
    if ((delta > 0) != (FWheelTurn > 0)) {
        FWheelTurn = 0;
    }
    FWheelTurn += delta;
    // Example: a touchpad delta of -200 with a step of 80 turns forward twice, leaving -40 for the
    // next event.
    while (std::abs(FWheelTurn) >= step) {
        const bool forward = FWheelTurn < 0;
        FWheelTurn += forward ? step : -step;
        if (!(forward ? nextPage() : previousPage())) {
            // At either end of the text the rest of the scroll is dropped.
            FWheelTurn = 0;
        }
    }
}

void TPagedView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FCountTimer.timerId()) {
        countStep();
    } else if (paged() && event->timerId() == FBlinkTimer.timerId()) {
        // In pages the caret is not shown, so its blink timer stops at its first tick.
        FBlinkTimer.stop();
    } else {
        TReaderView::timerEvent(event);
    }
}

void TPagedView::inputMethodEvent(QInputMethodEvent* event)
{
    if (paged()) {
        // Pages take no typed text, composed ones included.
        event->ignore();
        return;
    }
    TReaderView::inputMethodEvent(event);
}
