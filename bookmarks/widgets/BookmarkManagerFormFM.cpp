/*
 * Builds the bookmark manager dialog in code and keeps its list rows parallel to the loaded
 * bookmark collection. The constructor places the buttons at fixed positions, connects them and
 * then fills the list. Delete and clear change the list and the collection together by row, and
 * save writes the collection before accepting the dialog.
 */
#include "bookmarks/widgets/BookmarkManagerFormFM.h"

#include <QListWidget>
#include <QPushButton>

#include "arx/widgets/Arxbaseui.h"
#include "bookmarks/Bookmake.h"
#include "bookmarks/widgets/BookmarkDialog.h"

namespace {

// The buttons share one column to the right of the list, which ends at 10 + 252 = 262, so there is
// a 10-pixel gap; the column ends at 272 + 78 = 350, ten short of the 360-wide client area.
constexpr int kButtonLeft = 272;
constexpr int kButtonWidth = 78;
constexpr int kButtonHeight = 26;

QRect ButtonAt(int top)
{
    return QRect(kButtonLeft, top, kButtonWidth, kButtonHeight);
}

} // namespace

TBookmarkManagerForm::TBookmarkManagerForm(QWidget* owner)
    : QDialog(owner)
    , lstTitleList(new QListWidget(this))
    , btnDelete(bookmarks::MakeButton(QStringLiteral("删除"), ButtonAt(10), this))
    , btnClear(bookmarks::MakeButton(QStringLiteral("清空"), ButtonAt(44), this))
    , btnSave(bookmarks::MakeButton(QStringLiteral("保存"), ButtonAt(205), this))
    , btnCancel(bookmarks::MakeButton(QStringLiteral("取消"), ButtonAt(239), this))
    , FBookmark(std::make_unique<TBookmark>())
{
    bookmarks::SetUpDialogFrame(this, QStringLiteral("书签管理"), 360, 275);
    lstTitleList->setGeometry(10, 10, 252, 255);
    lstTitleList->setSelectionMode(QAbstractItemView::SingleSelection);
    lstTitleList->setSortingEnabled(false);
    setTabOrder(lstTitleList, btnDelete);
    setTabOrder(btnDelete, btnClear);
    setTabOrder(btnClear, btnSave);
    setTabOrder(btnSave, btnCancel);
    lstTitleList->setFocus();
    connect(btnDelete, &QPushButton::clicked, this, &TBookmarkManagerForm::btnDeleteClick);
    connect(btnClear, &QPushButton::clicked, this, &TBookmarkManagerForm::btnClearClick);
    connect(btnSave, &QPushButton::clicked, this, arx::Reported([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &TBookmarkManagerForm::btnCancelClick);
    LoadTitleList();
}

TBookmarkManagerForm::~TBookmarkManagerForm() = default;

void TBookmarkManagerForm::LoadTitleList()
{
    // Cleared first so that calling it again replaces the titles instead of adding them after the
    // old ones.
    lstTitleList->clear();
    FBookmark->Load();
    for (int i = 0; i < FBookmark->FBook->Count(); ++i) {
        lstTitleList->addItem(FBookmark->FBook->Get(i)->Title);
    }
}

void TBookmarkManagerForm::btnDeleteClick()
{
    const QList<QListWidgetItem*> selected = lstTitleList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // A row index is also a bookmark index, so the item and the bookmark are removed at the same
    // row; with single selection only the first selected item counts.
    const int row = lstTitleList->row(selected.first());
    delete lstTitleList->takeItem(row);
    FBookmark->FBook->Delete(row);
}

void TBookmarkManagerForm::btnClearClick()
{
    lstTitleList->clear();
    FBookmark->FBook->Clear();
}

void TBookmarkManagerForm::btnSaveClick()
{
    FBookmark->Save();
    accept();
}

void TBookmarkManagerForm::btnCancelClick()
{
    reject();
}
