/*
 * Declares a reading view that is both a QPlainTextEdit and a TTextView, so callers drive it
 * through the TTextView operations while Qt treats it as an ordinary widget. The overrides cover
 * text, selection, top and bottom positions, search, marks, fonts, colours, layout, focus, scroll
 * bar and context menu.
 */
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "view/TextView.h"

class QScrollBar;

// The reading view on Qt's stock plain-text editor. Simple and complete,
// but slow for books of tens of megabytes; kept as the measured baseline.
class TPlainTextView : public QPlainTextEdit, public TTextView {
    Q_OBJECT
public:
    explicit TPlainTextView(QWidget* parent = nullptr);

    QWidget* widget() override;
    void beginUpdate() override;
    void endUpdate() override;
    void clear() override;
    void setText(const QString& text) override;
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
    // The colour getters read the palette's Text and Base roles rather than stored fields, so they
    // report whatever the palette currently holds.
    QColor fontColor() const override { return palette().color(QPalette::Text); }
    QColor backColor() const override { return palette().color(QPalette::Base); }
    void setReadingLayout(const TReadingLayout& layout) override;
    QWidget* keyTarget() override;
    void attachScrollBar(QScrollBar* bar) override;
    void setContextMenu(QMenu* menu) override;

private:
    void applySelectionPalette();

    // QPointer reads as null once the menu or bar is destroyed elsewhere, instead of dangling.
    QPointer<QMenu> FContextMenu;
    QPointer<QScrollBar> FScrollBar;
    // Starts true, so the selection counts as hidden until setHideSelection says otherwise.
    bool FHideSelection = true;
    int FUpdateDepth = 0;
};
