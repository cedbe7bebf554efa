#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <stdexcept>

#include "view/ReaderView.h"

namespace readerview_test {

inline const QString& corpus()
{
    static const QString text = [] {
        QFile file(QStringLiteral(READER_CORPUS_DIR "/sample.utf8.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("corpus sample missing");
        }
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

// One paragraph far longer than a layout block, with no break at all.
inline QString hugeParagraph()
{
    QString text;
    for (int i = 0; i < 60000; ++i) {
        text += QChar(u'\u4E00' + (i * 7) % 2000);
    }
    return text;
}

// A shown view of 400 by 300 pixels with a 16-pixel Chinese font and an
// external scroll bar, as the main window sets it up.
class ReaderViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(16);
        view.setViewFont(font);
        view.attachScrollBar(&bar);
        view.resize(400, 300);
        view.show();
        QCoreApplication::processEvents();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view.keyTarget(), &event);
    }

    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, held, modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Where a position's caret would stand on the screen.
    QPoint pointOf(int position)
    {
        const int caret = view.selStart();
        view.setSelStart(position);
        const QPoint at = view.cursorRect().center();
        view.setSelStart(caret);
        return at;
    }

    QImage grab()
    {
        return view.viewport()->grab().toImage();
    }

    int lineHeight() const { return bar.singleStep(); }

    TReaderView view;
    QScrollBar bar{Qt::Vertical};
};

} // namespace readerview_test
