#pragma once

// A left click as a person makes it, for widgets that act on press and
// release rather than on a signal a test could raise. GUI suites only.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void LeftClick(QWidget* widget, QPointF at = QPointF(3, 3))
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}
