/*
 * Switches a stacked widget among the shelf, statistics and reading pages. The shelf button and
 * key toggle between shelf and book, and the statistics button between statistics and book. Every
 * switch ends in PageShown, which announces the change and sets each button's checked state to
 * match. The statistics page and its button may be absent.
 */
#include "reader/ShellPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "library/widgets/ShelfPage.h"
#include "library/widgets/StatsPage.h"

TShellPages::TShellPages(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
{
    // Pages already in the stack are not added again, and an absent statistics page is skipped.
    for (QWidget* page : {static_cast<QWidget*>(FParts.Shelf), static_cast<QWidget*>(FParts.Stats)}) {
        if (page && FParts.Stack->indexOf(page) < 0) {
            FParts.Stack->addWidget(page);
        }
    }
    connect(FParts.Button, &QAbstractButton::clicked, this, &TShellPages::Toggle);
    connect(FParts.Key, &QAction::triggered, this, &TShellPages::Toggle);
    if (FParts.StatsButton) {
        connect(FParts.StatsButton, &QAbstractButton::clicked, this, &TShellPages::ToggleStats);
    }
}

bool TShellPages::ShelfShown() const
{
    return FParts.Stack->currentWidget() == FParts.Shelf;
}

bool TShellPages::StatsShown() const
{
    return FParts.Stats && FParts.Stack->currentWidget() == FParts.Stats;
}

bool TShellPages::ReadingShown() const
{
    return FParts.Stack->currentWidget() == FParts.Reading;
}

void TShellPages::ShowShelf()
{
    // Emitted before Reload, so that directly connected handlers can bring the data up to date
    // first.
    emit ShelfShowing();
    FParts.Shelf->Reload();
    FParts.Stack->setCurrentWidget(FParts.Shelf);
    PageShown();
    FParts.Shelf->CurrentView()->setFocus(Qt::OtherFocusReason);
}

void TShellPages::ShowStats()
{
    emit StatsShowing();
    FParts.Stats->Reload();
    FParts.Stack->setCurrentWidget(FParts.Stats);
    PageShown();
}

void TShellPages::ShowReading()
{
    FParts.Stack->setCurrentWidget(FParts.Reading);
    PageShown();
    FParts.Text->setFocus(Qt::OtherFocusReason);
}

void TShellPages::Toggle()
{
    // From the statistics page this shows the shelf, since only the shelf page counts here.
    if (ShelfShown()) {
        ShowReading();
    } else {
        ShowShelf();
    }
}

void TShellPages::ToggleStats()
{
    if (StatsShown()) {
        ShowReading();
    } else {
        ShowStats();
    }
}

// Each button is down while its page shows.
void TShellPages::PageShown()
{
    emit PageChanged();
    // Both buttons are set each time, so moving from the shelf to the statistics unchecks the
    // shelf button; blocking keeps setChecked's toggled signal from reaching anyone.
    for (auto [button, shown] : {std::pair{FParts.Button, ShelfShown()}, std::pair{FParts.StatsButton, StatsShown()}}) {
        if (button) {
            const QSignalBlocker block(button);
            button->setChecked(shown);
        }
    }
}
