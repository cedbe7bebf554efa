#pragma once

#include <QObject>
#include <QRect>

class QAction;
class QWidget;
class TTextView;

// Only the text and the status line on the whole screen, or back to the
// window as it was; never remembered across a restart, so the window's
// place kept meanwhile is the one from before.
class TFullScreenController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QWidget* Window = nullptr;
        TTextView* View = nullptr;
        // Hidden in full screen and shown again as they were.
        QWidget* Band = nullptr;
        QWidget* ChapterPanel = nullptr;
        QWidget* ScrollBar = nullptr;
        QAction* Leave = nullptr; // enabled only in full screen
    };
    // Where the window is, or was before full screen.
    struct TWindowPlace {
        QRect Geometry;
        bool Maximized = false;
    };

    TFullScreenController(const TParts& parts, QObject* parent);

    bool Active() const { return FActive; }
    TWindowPlace WindowPlace() const;

    void Toggle();
    void Enter();
    void Leave();

signals:
    void Left();

private:
    TParts FParts;
    bool FActive = false;
    TWindowPlace FBefore;
    bool FBand = true;
    bool FChapters = false;
    bool FScrollBar = true;
};
