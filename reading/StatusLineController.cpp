/*
 * Keeps a status label and the chapter panel in step with the top of the text view. The reader's
 * check box and action switch the label and the time-left part; each switch refreshes the label
 * and emits Changed, while Restore sets both without a signal. Update builds the label from the
 * chapter title (or the file's base name), the page text, the percent read, the time left in the
 * chapter and any notice, joined by four spaces. Progress turns the top position over the text
 * length into a percent.
 */
#include "reading/StatusLineController.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QLabel>
#include <QScrollBar>
#include <cmath>

#include "library/ReadingFigures.h"
#include "view/ChapterPanel.h"
#include "view/TextView.h"
#include "view/text/BookChapters.h"

TStatusLineController::TStatusLineController(TParts parts, QObject* parent)
    : QObject(parent)
    , FParts(std::move(parts))
{
    // The label's visibility is set before Update, because Update does nothing when neither the
    // label nor the panel shows.
    connect(FParts.ShowLine, &QCheckBox::toggled, this, [this](bool shown) {
        FParts.Line->setVisible(shown);
        Update();
        emit Changed();
    });
    connect(FParts.ShowTimeLeft, &QAction::toggled, this, [this](bool shown) {
        FTimeLeft = shown;
        Update();
        emit Changed();
    });
}

void TStatusLineController::Restore(bool lineShown, bool timeLeftShown)
{
    {
        // The blockers keep setChecked from running the toggled lambdas, so no Changed is emitted;
        // the label and FTimeLeft are therefore set by hand after this scope.
        const QSignalBlocker blockLine(FParts.ShowLine);
        const QSignalBlocker blockTimeLeft(FParts.ShowTimeLeft);
        FParts.ShowLine->setChecked(lineShown);
        FParts.ShowTimeLeft->setChecked(timeLeftShown);
    }
    FParts.Line->setVisible(lineShown);
    FTimeLeft = timeLeftShown;
    Update();
}

bool TStatusLineController::LineShown() const
{
    return FParts.ShowLine->isChecked();
}

void TStatusLineController::Update()
{
    // While both are hidden, even the panel's position is left as it was.
    if (!FParts.Line->isVisibleTo(FParts.Window) && !FParts.Panel->isVisibleTo(FParts.Window)) {
        return;
    }
    const int top = FParts.View->topPosition();
    FParts.Panel->SetCurrentPosition(top);
    const QString shown = FParts.ShownFile();
    // With no file shown, the label holds only the notice, or nothing when the notice is empty.
    if (shown.isEmpty()) {
        FParts.Line->setText(FNotice);
        return;
    }
    const TPlaceController::TProgress progress = Progress();
    // With no chapter title, "novel.part1.txt" shows as "novel.part1", since completeBaseName
    // drops only the last suffix.
    QStringList parts{progress.Chapter.isEmpty() ? QFileInfo(shown).completeBaseName() : progress.Chapter};
    if (const QString page = FParts.PageText(); !page.isEmpty()) {
        parts << page;
    }
    parts << QString::number(progress.Percent, 'f', 1) + u'%';
    if (const QString left = ChapterTimeLeft(top); !left.isEmpty()) {
        parts << left;
    }
    if (!FNotice.isEmpty()) {
        parts << FNotice;
    }
    FParts.Line->setText(parts.join(QStringLiteral("    ")));
}

void TStatusLineController::SetNotice(const QString& notice)
{
    FNotice = notice;
    Update();
}

TPlaceController::TProgress TStatusLineController::Progress() const
{
    const int top = FParts.View->topPosition();
    const int length = FParts.View->textLength();
    const QScrollBar* bar = FParts.ScrollBar;
    // A scroll bar with a maximum of 0 has no range, so it never counts as at the end.
    const bool atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
    const int chapter = FParts.Chapters->ChapterAt(top);
    // An empty text gives 100 and avoids dividing by zero; top 2500 of 10000 gives 25.0.
    return {length == 0 || atEnd ? 100.0 : 100.0 * top / length,
            chapter >= 0 ? FParts.Chapters->Chapters()[chapter].Title : QString()};
}

// "本章还需约 12 分", from where the page begins to where the next chapter
// does, or the book ends.
QString TStatusLineController::ChapterTimeLeft(int top) const
{
    // With the time left switched off, speed is 0 and Speed is never called.
    const double speed = FTimeLeft ? FParts.Speed() : 0.0;
    const int chapter = FParts.Chapters->ChapterAt(top);
    if (speed <= 0 || chapter < 0) {
        return {};
    }
    const QList<TChapter>& chapters = FParts.Chapters->Chapters();
    const int end = chapter + 1 < chapters.size() ? chapters[chapter + 1].Position : FParts.View->textLength();
    // Minutes round up: 1000 characters left at 300 a minute gives 3.33, then 4, which is 240000
    // ms. The max with 0 covers a top past the chapter's end.
    const auto minutes = static_cast<qint64>(std::ceil(std::max(0, end - top) / speed));
    return QStringLiteral("本章还需约 %1").arg(DurationText(minutes * 60 * 1000));
}
