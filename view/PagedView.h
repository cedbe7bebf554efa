#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <optional>
#include <vector>

#include "view/PageMap.h"
#include "view/ReaderView.h"

class QVariantAnimation;

// How the book is shown: one long scroll, or pages of whole lines, one or
// two side by side like an open book.
enum class TPageMode { Scroll, Single, Double };

// Where the pages on show stand in their chapter, counting from 1; 0 while
// the chapter's pages are still being counted.
struct TPageNumber {
    int first = 0;
    int last = 0;
    int count = 0;
    bool operator==(const TPageNumber&) const = default;
};

// The reading view that also shows the text as pages. It scrolls exactly as
// the view it builds on until it is asked for pages; then it shows whole
// lines only, turns a page (or two) at a key, a wheel notch or a click on
// the right or left third, and lands every jump on the page that holds it.
// Pages are read, not edited: typing does nothing there.
class TPagedView : public TReaderView {
    Q_OBJECT
public:
    // Two columns need room for this many ideographs each.
    static constexpr int MinColumnChars = 30;

    explicit TPagedView(QWidget* parent = nullptr);
    ~TPagedView() override;

    void setPageMode(TPageMode mode);
    TPageMode pageMode() const { return FMode; }
    bool paged() const { return FMode != TPageMode::Scroll; }
    // Columns on show: two in double mode when they are wide enough.
    int columnCount() const;
    // Chapters number the pages, and begin a page while chapterBreaks is on.
    void setChapterStarts(std::vector<int> starts);
    void setChapterBreaks(bool on);
    bool chapterBreaks() const { return FChapterBreaks; }
    // A short slide as the page turns.
    void setTurnAnimation(bool on);
    bool turnAnimation() const { return FAnimate; }
    bool turning() const;

    // The pages on show, the second column's when there is one.
    TPage shownPage() const { return FFirst; }
    std::optional<TPage> shownSecondPage() const { return FSecond; }
    TPageNumber pageNumber() const;
    // False at the end or the start of the book.
    bool nextPage();
    bool previousPage();

    using TReaderView::setText;
    void setIndexedText(const QString& text, TParagraphIndex index) override;
    int topPosition() const override;
    void setTopPosition(int position) override;
    int bottomPosition() const override;
    void setSelStart(int position) override;
    void setSelLength(int length) override;
    void setHideSelection(bool hide) override;
    QRect caretRect() const override;
    void setViewFont(const QFont& font) override;
    void setReadingLayout(const TReadingLayout& layout) override;
    void attachScrollBar(QScrollBar* bar) override;

signals:
    // Other pages are on show, or more of the chapter's pages are counted.
    void pageShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Where the columns stand in the viewport.
    struct TColumns {
        int count = 1;
        int width = 0;
        int left[2] = {0, 0};
        int top = 0;
        int height = 0;
    };
    // The chapter on show and how far its pages are counted.
    struct TCount {
        int chapter = -1; // where the chapter begins; -1 for none on show
        int to = 0;       // where the next chapter begins
        int from = -1;    // the start of the chapter's first page, once begun
        int reached = -1; // the end of the last page counted
        bool begun() const { return from >= 0; }
        bool done() const { return begun() && reached >= to; }
    };

    TColumns columns() const;
    void relayout(int keep);
    void showPages(const TPage& first);
    void showPosition(int position);
    void turn(const TPage& first, bool forward);
    int spreadEnd() const;
    void syncPosition();
    void followSelection();
    void onBarMoved();
    int pagePositionAt(QPoint point);
    void renderSpread(QPainter& painter);
    void renderPage(QPainter& painter, const TPage& page, int column, const TColumns& geometry);
    QPixmap grabSpread();
    void paintTurn(QPainter& painter);
    void startCount();
    void countStep();
    bool sideClick(QPoint point, bool* forward) const;

    // Finding a page lays its lines out, which is caching, not a change.
    mutable TPageMap FPages;
    TPageMode FMode = TPageMode::Scroll;
    TPage FFirst;
    std::optional<TPage> FSecond;
    std::vector<int> FChapterStarts;
    bool FChapterBreaks = true;
    bool FAnimate = true;

    QVariantAnimation* FTurn;
    QPixmap FFromFrame;
    QPixmap FToFrame;
    bool FTurnForward = true;

    TCount FCount;
    QBasicTimer FCountTimer;
    int FWheelTurn = 0; // eighths of a degree, or pixels, not yet turned
    QPoint FPressPoint;
    bool FDragged = false;
};
