#pragma once

#include <QObject>
#include <functional>

#include "reading/PlaceController.h"

class QAction;
class QCheckBox;
class QLabel;
class QScrollBar;
class QWidget;
class TBookChapters;
class TChapterPanel;
class TTextView;

// The line under the text: the chapter the reader is in, the page, how far
// into the book, and, when the reader wants it, the time the rest of the
// chapter will take at their own speed. The chapter panel follows the same
// moves.
class TStatusLineController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        // Whose visibility tells whether the line and the panel show.
        QWidget* Window = nullptr;
        TTextView* View = nullptr;
        QScrollBar* ScrollBar = nullptr;
        TBookChapters* Chapters = nullptr;
        TChapterPanel* Panel = nullptr;
        QLabel* Line = nullptr;
        // The reader's two switches: the line, and the time left in it.
        QCheckBox* ShowLine = nullptr;
        QAction* ShowTimeLeft = nullptr;
        std::function<QString()> ShownFile;
        std::function<QString()> PageText;
        // Characters a minute in the book on show; 0 when not known.
        std::function<double()> Speed;
    };

    TStatusLineController(TParts parts, QObject* parent);

    TPlaceController::TProgress Progress() const;
    // The switches as they were kept, without a word of it to Changed.
    void Restore(bool lineShown, bool timeLeftShown);
    bool LineShown() const;
    bool TimeLeftShown() const { return FTimeLeft; }

public slots:
    void Update();
    // A quiet word at the line's end, such as why a sync failed; empty
    // takes it away.
    void SetNotice(const QString& notice);

signals:
    // The reader flipped a switch.
    void Changed();

private:
    QString ChapterTimeLeft(int top) const;

    TParts FParts;
    bool FTimeLeft = false;
    QString FNotice;
};
