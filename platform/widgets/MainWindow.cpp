/*
 * Finds the widget to own boxes and dialogs: the first visible QMainWindow, otherwise whichever
 * window is active.
 */
#include "platform/widgets/MainWindow.h"

#include <QApplication>
#include <QMainWindow>

namespace platform {

QWidget* mainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A hidden main window is skipped.
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) {
            return window;
        }
    }
    return QApplication::activeWindow();
}

} // namespace platform
