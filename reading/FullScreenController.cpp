/*
 * Switches the main window between full screen and its earlier place. Enter saves the window's
 * geometry and maximized state and which of the band, chapter panel and scroll bar were shown,
 * hides them and enables the Leave action. Leave restores all of this and emits Left. While full
 * screen is on, WindowPlace reports the saved place, so a place written meanwhile is the normal
 * window's.
 */
#include "reading/FullScreenController.h"

#include <QAction>
#include <QWidget>

#include "view/TextView.h"

TFullScreenController::TFullScreenController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
{
    FParts.Leave->setEnabled(false);
    connect(FParts.Leave, &QAction::triggered, this, &TFullScreenController::Leave);
}

TFullScreenController::TWindowPlace TFullScreenController::WindowPlace() const
{
    if (FActive) {
        return FBefore;
    }
    const QWidget* window = FParts.Window;
    const bool maximized = window->isMaximized();
    // A maximized window reports the normal geometry it goes back to when unmaximized.
    return {maximized ? window->normalGeometry() : window->geometry(), maximized};
}

void TFullScreenController::Toggle()
{
    if (FActive) {
        Leave();
    } else {
        Enter();
    }
}

void TFullScreenController::Enter()
{
    if (FActive) {
        return;
    }
    // This runs before FActive is set: with FActive already true, WindowPlace would return the old
    // FBefore instead of the live window.
    FBefore = WindowPlace();
    FBand = !FParts.Band->isHidden();
    FChapters = !FParts.ChapterPanel->isHidden();
    FScrollBar = !FParts.ScrollBar->isHidden();
    FActive = true;
    // The scroll bar only hides: automatic scrolling moves the view through
    // it, whether it is seen or not.
    FParts.Band->hide();
    FParts.ChapterPanel->hide();
    FParts.ScrollBar->hide();
    FParts.Leave->setEnabled(true);
    FParts.Window->showFullScreen();
    // The button that was pressed is gone; keys go on to the text.
    FParts.View->setViewFocus();
}

void TFullScreenController::Leave()
{
    if (!FActive) {
        return;
    }
    FActive = false;
    FParts.Leave->setEnabled(false);
    if (FBefore.Maximized) {
        FParts.Window->showMaximized();
    } else {
        FParts.Window->showNormal();
        FParts.Window->setGeometry(FBefore.Geometry);
    }
    FParts.Band->setVisible(FBand);
    FParts.ChapterPanel->setVisible(FChapters);
    FParts.ScrollBar->setVisible(FScrollBar);
    emit Left();
    FParts.View->setViewFocus();
}
