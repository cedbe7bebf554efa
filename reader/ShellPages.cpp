#include "reader/ShellPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "library/widgets/ShelfPage.h"

TShellPages::TShellPages(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
{
    if (FParts.Stack->indexOf(FParts.Shelf) < 0) {
        FParts.Stack->addWidget(FParts.Shelf);
    }
    connect(FParts.Button, &QAbstractButton::clicked, this, &TShellPages::Toggle);
    connect(FParts.Key, &QAction::triggered, this, &TShellPages::Toggle);
}

bool TShellPages::ShelfShown() const
{
    return FParts.Stack->currentWidget() == FParts.Shelf;
}

void TShellPages::ShowShelf()
{
    emit ShelfShowing();
    FParts.Shelf->Reload();
    FParts.Stack->setCurrentWidget(FParts.Shelf);
    const QSignalBlocker block(FParts.Button);
    FParts.Button->setChecked(true);
    FParts.Shelf->CurrentView()->setFocus(Qt::OtherFocusReason);
}

void TShellPages::ShowReading()
{
    FParts.Stack->setCurrentWidget(FParts.Reading);
    const QSignalBlocker block(FParts.Button);
    FParts.Button->setChecked(false);
    FParts.Text->setFocus(Qt::OtherFocusReason);
}

void TShellPages::Toggle()
{
    if (ShelfShown()) {
        ShowReading();
    } else {
        ShowShelf();
    }
}
