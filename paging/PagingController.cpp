/*
 * Ties the paging menu actions, a paged view and a settings file together. The constructor loads
 * TPagingSettings and marks the actions, and only if the view is a TPagedView does it connect each
 * action to a setter. Every setter goes through Choose, which changes one setting, pushes all of
 * them to the view in Apply, then saves. Apply also disables the auto-display's scrolling entry
 * while pages are shown. The chapter list's starts and the view's page changes are passed on.
 */
#include "paging/PagingController.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <vector>

#include "view/PagedView.h"
#include "view/text/BookChapters.h"

namespace {

// The mode selector's entries, in their order.
constexpr TPageMode kModes[] = {TPageMode::Scroll, TPageMode::Single, TPageMode::Double};

// Numbers that are not positive show as an ellipsis instead of a count.
QString Counted(int number)
{
    return number > 0 ? QString::number(number) : QStringLiteral("…");
}

} // namespace

TPagingController::TPagingController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
    , FView(dynamic_cast<TPagedView*>(parts.View))
    , FSettings(TPagingSettings::Load(parts.SettingsFile))
{
    // A view that cannot show pages (a benchmark's plain one) keeps
    // scrolling, and the choices say so.
    const bool usable = FView != nullptr;
    // All five actions are checkable, and they are disabled when the view cannot page.
    for (QAction* action :
         {FParts.Modes[0], FParts.Modes[1], FParts.Modes[2], FParts.Animation, FParts.ChapterBreaks}) {
        action->setCheckable(true);
        action->setEnabled(usable);
    }
    // Marks the loaded settings even when the actions stay disabled.
    ShowChoices();
    // Returns before any connection, so no action can change settings; Choose and PageText still
    // check FView for this case.
    if (!usable) {
        return;
    }
    for (int index = 0; index < int(std::size(kModes)); ++index) {
        // Modes[index] pairs with kModes[index], and the index is captured by value.
        connect(FParts.Modes[index], &QAction::triggered, this, [this, index] { SetMode(kModes[index]); });
    }
    connect(FParts.Animation, &QAction::toggled, this, &TPagingController::SetAnimation);
    connect(FParts.ChapterBreaks, &QAction::toggled, this, &TPagingController::SetChapterBreaks);
    connect(FParts.Chapters, &TBookChapters::Changed, this, &TPagingController::FollowChapters);
    // Forwards the view's page changes as this object's PageChanged signal.
    connect(FView, &TPagedView::pageShown, this, &TPagingController::PageChanged);
    // Pushes the loaded settings to the view once everything is connected.
    Apply();
}

void TPagingController::SetMode(TPageMode mode)
{
    Choose(&TPagingSettings::Mode, mode);
}

void TPagingController::SetAnimation(bool on)
{
    Choose(&TPagingSettings::Animation, on);
}

void TPagingController::SetChapterBreaks(bool on)
{
    Choose(&TPagingSettings::ChapterBreaks, on);
}

template <typename Value>
void TPagingController::Choose(Value TPagingSettings::*setting, Value value)
{
    // An unchanged value neither applies nor saves, so repeated toggles of the same choice cost
    // nothing.
    if (!FView || FSettings.*setting == value) {
        return;
    }
    FSettings.*setting = value;
    Apply();
    Save();
}

QString TPagingController::PageText() const
{
    if (!FView || !FView->paged()) {
        return QString();
    }
    const TPageNumber number = FView->pageNumber();
    // When the view reports more than one page, first 3 and last 4 read as 3-4; otherwise a single
    // number is shown.
    const QString shown = number.last > number.first
                              ? QStringLiteral("%1-%2").arg(number.first).arg(number.last)
                              : Counted(number.first);
    return QStringLiteral("本章 %1/%2 页").arg(shown, Counted(number.count));
}

void TPagingController::Apply()
{
    ShowChoices();
    const bool paged = FSettings.Mode != TPageMode::Scroll;
    // The scrolling entry is disabled only when the selector's model is a QStandardItemModel that
    // has that entry.
    if (auto* model = qobject_cast<QStandardItemModel*>(FParts.AutoDisplay->model())) {
        if (QStandardItem* scrolling = model->item(AutoScrollEntry)) {
            scrolling->setEnabled(!paged);
        }
    }
    FView->setTurnAnimation(FSettings.Animation);
    FView->setChapterBreaks(FSettings.ChapterBreaks);
    FView->setPageMode(FSettings.Mode);
    // Signals only after the view is paged and auto-scrolling is still selected, so listeners can
    // pick another display.
    if (paged && FParts.AutoDisplay->currentIndex() == AutoScrollEntry) {
        emit ScrollingUnavailable();
    }
    // Emitted on every apply, so the page text updates after any setting changes.
    emit PageChanged();
}

void TPagingController::ShowChoices()
{
    // The blockers stop setChecked from sending toggled back into SetAnimation or SetChapterBreaks
    // while the settings are being shown.
    const QSignalBlocker blockAnimation(FParts.Animation);
    const QSignalBlocker blockBreaks(FParts.ChapterBreaks);
    for (int index = 0; index < int(std::size(kModes)); ++index) {
        const QSignalBlocker blockMode(FParts.Modes[index]);
        FParts.Modes[index]->setChecked(kModes[index] == FSettings.Mode);
    }
    FParts.Animation->setChecked(FSettings.Animation);
    FParts.ChapterBreaks->setChecked(FSettings.ChapterBreaks);
}

void TPagingController::FollowChapters()
{
    // Chapter positions, in the list's order, become the view's chapter starts.
    std::vector<int> starts;
    starts.reserve(FParts.Chapters->Chapters().size());
    for (const TChapter& chapter : FParts.Chapters->Chapters()) {
        starts.push_back(chapter.Position);
    }
    FView->setChapterStarts(std::move(starts));
}

void TPagingController::Save()
{
    // A failed save is ignored and the change still holds for the session.
    try {
        FSettings.Save(FParts.SettingsFile);
    } catch (const std::exception&) {
        // The choice holds for this session; the reader is reading, not
        // waiting for a file.
    }
}
