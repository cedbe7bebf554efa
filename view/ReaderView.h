#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QPointer>
#include <QString>
#include <utility>

#include "view/BlockLayouts.h"
#include "view/GlyphWarmer.h"
#include "view/ParagraphIndex.h"
#include "view/ReadingLayout.h"
#include "view/TextNavigator.h"
#include "view/TextView.h"
#include "view/ViewportPosition.h"
#include "view/WheelGlide.h"

class QMenu;
class QScrollBar;

// The reading view for big books. The text stays one string; only the
// blocks on screen are laid out (TBlockLayouts), the height of the rest is
// estimated, and the scroll position is a block plus a pixel offset into it,
// so better estimates never move the text under the reader's eyes. One unit
// of the scroll bar is one pixel, which lets automatic scrolling glide.
class TReaderView : public QAbstractScrollArea, public TTextView {
    Q_OBJECT
public:
    explicit TReaderView(QWidget* parent = nullptr);
    ~TReaderView() override;

    QWidget* widget() override;
    void beginUpdate() override;
    void endUpdate() override;
    void clear() override;
    void setText(const QString& text) override { setIndexedText(text, TParagraphIndex(FIndex.maxBlockLength())); }
    // An index built with another block limit or for another length is
    // built again here.
    void setIndexedText(const QString& text, TParagraphIndex index) override;
    QString text() const override;
    int textLength() const override;
    int selStart() const override;
    void setSelStart(int position) override;
    void setSelLength(int length) override;
    QString selectedText() const override;
    int topPosition() const override;
    void setTopPosition(int position) override;
    QRect caretRect() const override;
    int findText(const QString& what, int start, int length) const override;
    void setMark(int position, int length, const QColor& color) override;
    int bottomPosition() const override;
    void setHideSelection(bool hide) override;
    void setViewFocus() override;
    void setViewFont(const QFont& font) override;
    void setFontColor(const QColor& color) override;
    void setBackColor(const QColor& color) override;
    QColor fontColor() const override { return FFontColor; }
    QColor backColor() const override { return FBackColor; }
    void setReadingLayout(const TReadingLayout& layout) override;
    QWidget* keyTarget() override;
    void attachScrollBar(QScrollBar* bar) override;
    void setContextMenu(QMenu* menu) override;

    // The caret, in viewport coordinates; null when it is off the screen.
    QRect cursorRect() const;
    // Pixels from the top of the text to the top of the viewport.
    qint64 scrollPosition() const;
    // The attached scroll bar, or the view's own hidden one.
    QScrollBar* scrollBar() const;
    int selectionEnd() const;
    // Whether every character of the text has been drawn once off screen.
    bool glyphsWarm() const { return FGlyphWarmer->Done(); }
    const TReadingLayout& readingLayout() const;
    // Where the view's blocks start, for checks that the index follows edits.
    const TParagraphIndex& paragraphIndex() const { return FIndex; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // The paged view builds on the same text, layouts and caret; what
    // follows is shared with it.

    // Lays out again the blocks that must follow their paragraph's lines;
    // true when it did, which may move lines. Paints call it first.
    bool settleLayouts();
    // What every paint leaves behind: the cache trimmed, the glyphs warmed
    // from the place on show, the scroll bar and the estimates brought up
    // to date.
    void afterPaint();

    // Scrolling.
    void onScrollBarValueChanged(int value);
    void syncScrollBar();
    void reflow();
    // Where the text starts, and the width its lines wrap at: the
    // viewport's less the margins.
    int leftMargin() const;
    int textWidth() const;
    // The margins as shown, given way when the view is too narrow for them.
    std::pair<int, int> shownMargins() const;
    void movePage(bool down, bool select);
    void wheelStep();
    void stopWheel();
    void dragScrollStep();

    // The caret.
    int positionAt(QPoint viewPoint) const;
    qreal caretX() const;
    void moveCaret(int position, bool select);
    void ensureVisible(int position);
    void ensureSelectionVisible();
    void selectWordAt(int position);
    void restartBlink();

    // Editing.
    bool hasSelection() const { return FCaret != FAnchor; }
    void replaceSelection(const QString& text);
    void replaceRange(int from, int to, const QString& text);
    void deleteBackward();
    void deleteForward();
    void copy() const;
    void cut();
    void paste();
    void selectAll();
    bool handleCommand(QKeyEvent* event);
    bool handleNavigation(QKeyEvent* event);
    bool handleEditing(QKeyEvent* event);

    // Painting.
    void requestPaint();
    void paintBlock(QPainter& painter, int block, int y, const QRect& clip);

    QString FText;
    TParagraphIndex FIndex;
    // Laying out and measuring blocks is caching, not a change of the view.
    mutable TBlockLayouts FLayouts;
    TTextNavigator FNavigator;
    mutable TViewportPosition FPosition;

    int FCaret = 0;
    int FAnchor = 0;
    qreal FPreferredX = -1;
    bool FHideSelection = true;
    TReadingLayout FReading;
    QColor FFontColor = Qt::black;
    QColor FBackColor = Qt::white;
    std::pair<int, int> FMark; // start and length
    QColor FMarkColor;
    QPointer<QScrollBar> FExternalBar;
    QPointer<QMenu> FContextMenu;
    bool FSyncingBar = false;
    int FBarValue = 0;
    qint64 FBarScale = 1; // pixels per step of the bar
    bool FRefinementQueued = false;
    int FUpdateDepth = 0;

    TGlyphWarmer* FGlyphWarmer;
    // The first paint of a text or font shows where the warmer goes first.
    bool FWarmFromTop = false;
    QBasicTimer FBlinkTimer;
    bool FCaretShown = true;
    QBasicTimer FWheelTimer;
    TWheelGlide FWheel;
    QBasicTimer FDragTimer;
    QPoint FDragPoint;
    bool FSelecting = false;
    QString FPreedit;
};
