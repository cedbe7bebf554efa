/*
 * Wires a window's bookmark button, popup menu and add and manage actions to Bookmark.xml. The
 * popup is rebuilt from the file only while FBookmarkMenuStale is set. The add and manage handlers
 * set it before opening their dialogs, so the next popup rereads the file. Picking an item moves
 * the view's caret to the stored position, mapped with ToShown, while adding maps the caret back
 * with ToSource.
 */
#include "bookmarks/widgets/BookmarkController.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "arx/widgets/Arxbaseui.h"
#include "arx/widgets/Arxdynamicmenu.h"
#include "bookmarks/Bookmake.h"
#include "bookmarks/BookmarkPosition.h"
#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "bookmarks/widgets/BookmarkManagerFormFM.h"
#include "view/TextView.h"

TBookmarkController::TBookmarkController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
    , ArxDynamicMenuBookmark(new TArxDynamicMenu(this))
{
    ArxDynamicMenuBookmark->SetPopupMenu(FParts.Menu);
    // Bookmark.xml is the user's to edit, so each of these may fail; the
    // error box says why, and the window goes on.
    connect(FParts.Button, &QPushButton::clicked, this, arx::Reported([this] { btnBookmarkClick(); }));
    ArxDynamicMenuBookmark->SetOnLoad([this](QObject* sender) { ArxDynamicMenuBookmarkLoad(sender); });
    ArxDynamicMenuBookmark->SetOnMenuClick([this](QObject* sender) { ArxDynamicMenuBookmarkMenuClick(sender); });
    for (QAction* add : FParts.Add) {
        connect(add, &QAction::triggered, this, arx::Reported([this] { mmAddBookmark1Click(); }));
    }
    for (QAction* manage : FParts.Manage) {
        connect(manage, &QAction::triggered, this, arx::Reported([this] { mmBookmarkManager1Click(); }));
    }
}

void TBookmarkController::btnBookmarkClick()
{
    ArxDynamicMenuBookmark->Load();
    arx::PopMenu(FParts.Menu, FParts.Button, 0, 0);
}

void TBookmarkController::ArxDynamicMenuBookmarkLoad(QObject*)
{
    if (!FBookmarkMenuStale) {
        return;
    }
    TBookmark bookmarks;
    // The menu is cleared before loading, and the flag is cleared only at the end, so a missing
    // file or a bad pos leaves the flag set and the next popup retries from scratch.
    ArxDynamicMenuBookmark->Clear();
    bookmarks.Load();
    for (int i = 0; i < bookmarks.FBook->Count(); ++i) {
        const TBaseBookmark* bookmark = bookmarks.FBook->Get(i);
        // Each item keeps its position as an int in the action's data; one unparsable pos stops
        // the rebuild.
        const int position = BookmarkPosition(bookmark->Pos);
        ArxDynamicMenuBookmark->Add(bookmark->Title)->setData(position);
    }
    FBookmarkMenuStale = false;
}

void TBookmarkController::ArxDynamicMenuBookmarkMenuClick(QObject* Sender)
{
    const auto* item = qobject_cast<QAction*>(Sender);
    if (!item) {
        return;
    }
    // Listeners hear of the jump before the caret moves.
    emit Jumping();
    TTextView* view = FParts.View;
    view->setHideSelection(false);
    view->setSelStart(FParts.ToShown(item->data().toInt()));
    view->setViewFocus();
    view->setHideSelection(true);
}

void TBookmarkController::mmAddBookmark1Click()
{
    // Whatever happens in the dialog, the menu reads the file again; while
    // the dialog is open the menu cannot be shown anyway.
    FBookmarkMenuStale = true;
    auto* form = new TAddBookmarkForm(FParts.Window);
    const TTextView* view = FParts.View;
    const QString selected = view->selectedText();
    // The displayed selection start is mapped to a source position, the reverse of the ToShown
    // mapping used when jumping.
    form->FPos = FParts.ToSource(view->selStart());
    form->edtTitle->setText(selected.isEmpty() ? FParts.BookName() : selected);
    arx::SetFormPosAtMouse(form);
    arx::FormShowModal(form);
}

void TBookmarkController::mmBookmarkManager1Click()
{
    FBookmarkMenuStale = true;
    auto* form = new TBookmarkManagerForm(FParts.Window);
    arx::SetFormPosAtMouse(form);
    arx::FormShowModal(form);
}
