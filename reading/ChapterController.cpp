#include "reading/ChapterController.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QSplitter>
#include <algorithm>

#include "view/ChapterPanel.h"
#include "view/TextView.h"
#include "view/text/BookChapters.h"

namespace {

// Room the text keeps however wide a remembered panel was: a width saved
// on a wide screen must not squeeze the text away on a small one.
constexpr int kLeastTextWidth = 200;

} // namespace

TChapterController::TChapterController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
{
    connect(FParts.Toggle, &QAbstractButton::toggled, this, &TChapterController::ToggleClicked);
    connect(FParts.NextChapter, &QAction::triggered, this,
            [this] { GoToChapter(FParts.Chapters->NextChapter(FParts.View->topPosition())); });
    connect(FParts.PreviousChapter, &QAction::triggered, this,
            [this] { GoToChapter(FParts.Chapters->PreviousChapter(FParts.View->topPosition())); });
    connect(FParts.Panel, &TChapterPanel::JumpRequested, this, &TChapterController::Jump);
    connect(FParts.Panel, &TChapterPanel::RuleChosen, this, &TChapterController::RuleChosen);
    FParts.Panel->installEventFilter(this);
    FParts.Splitter->installEventFilter(this);
}

void TChapterController::Scan(const QString& text, const QString& rule)
{
    if (text.isEmpty()) {
        FParts.Chapters->Clear();
    } else {
        FParts.Chapters->Scan(text, rule);
    }
    FParts.Panel->SetText(text);
}

void TChapterController::GoToChapter(int chapter)
{
    const QList<TChapter>& chapters = FParts.Chapters->Chapters();
    if (chapter >= 0 && chapter < chapters.size()) {
        Jump(chapters[chapter].Position, 0);
    }
}

void TChapterController::Jump(int position, int length)
{
    TTextView* view = FParts.View;
    view->setTopPosition(position);
    if (length > 0) {
        // A hit is shown selected, as the find dialog shows a match.
        view->setHideSelection(false);
        view->setSelStart(position);
        view->setSelLength(length);
    }
    emit Moved();
}

TChapterPanelState TChapterController::State() const
{
    return {FParts.Toggle->isChecked(), FWantedWidth > 0 ? FWantedWidth : FWidth};
}

void TChapterController::Restore(const TChapterPanelState& state)
{
    FWantedWidth = std::max(state.Width, 0);
    FParts.Toggle->setChecked(state.Open);
    ApplyWantedWidth();
}

void TChapterController::ToggleClicked(bool checked)
{
    FParts.Panel->setVisible(checked);
    if (checked) {
        FParts.Panel->SetCurrentPosition(FParts.View->topPosition());
        ApplyWantedWidth();
    }
}

// Once the splitter has its size in the window, the panel gets the width it
// had; until then a width set would be spread by proportion.
void TChapterController::ApplyWantedWidth()
{
    QSplitter* splitter = FParts.Splitter;
    if (FWantedWidth <= 0 || FParts.Panel->isHidden() || !splitter->isVisible()) {
        return;
    }
    const int room = splitter->width() - splitter->handleWidth();
    const int width = std::min(FWantedWidth, room - kLeastTextWidth);
    FWantedWidth = 0;
    if (width > 0) {
        splitter->setSizes({width, room - width});
    }
}

bool TChapterController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (watched == FParts.Splitter) {
            ApplyWantedWidth();
        } else if (watched == FParts.Panel && FParts.Panel->isVisible() && FWantedWidth == 0) {
            FWidth = FParts.Panel->width();
        }
    }
    return QObject::eventFilter(watched, event);
}
