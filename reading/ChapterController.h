#pragma once

#include <QObject>
#include <QString>

#include "reading/ChapterPanelState.h"

class QAbstractButton;
class QAction;
class QSplitter;
class TBookChapters;
class TChapterPanel;
class TTextView;

// The chapter panel beside the text: its button, the jumps it asks for, the
// keys to the next and the previous chapter, and how it was left.
class TChapterController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TTextView* View = nullptr;
        TBookChapters* Chapters = nullptr;
        TChapterPanel* Panel = nullptr;
        QSplitter* Splitter = nullptr; // holds the panel first, the text second
        QAbstractButton* Toggle = nullptr;
        QAction* NextChapter = nullptr;
        QAction* PreviousChapter = nullptr;
    };

    TChapterController(const TParts& parts, QObject* parent);

    // The book's text and the rule chosen for it; no text, no chapters.
    void Scan(const QString& text, const QString& rule);
    void GoToChapter(int chapter);
    // Shows `position` at the top; `length` characters there are selected.
    void Jump(int position, int length);

    // The panel as the reader left it, hidden for full screen or not.
    TChapterPanelState State() const;
    void Restore(const TChapterPanelState& state);

signals:
    // The text moved to a chapter or a hit.
    void Moved();
    void RuleChosen(const QString& rule);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleClicked(bool checked);
    void ApplyWantedWidth();

    TParts FParts;
    // The panel's width while it was last seen; hidden, it has none.
    int FWidth = 0;
    // A remembered width waits for the splitter's first real size.
    int FWantedWidth = 0;
};
