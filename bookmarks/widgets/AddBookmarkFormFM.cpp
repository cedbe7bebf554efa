/*
 * Builds the add-bookmark dialog with fixed geometry, and stores the entered title with FPos in
 * Bookmark.xml when 添加 is pressed.
 */
#include "bookmarks/widgets/AddBookmarkFormFM.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "arx/widgets/Arxbaseui.h"
#include "bookmarks/Bookmake.h"
#include "bookmarks/widgets/BookmarkDialog.h"

TAddBookmarkForm::TAddBookmarkForm(QWidget* owner)
    : QDialog(owner)
    , lbl1(new QLabel(QStringLiteral("标题"), this))
    , edtTitle(new QLineEdit(this))
    , btnAdd(bookmarks::MakeButton(QStringLiteral("添加"), QRect(74, 68, 75, 26), this))
    , btnCancel(bookmarks::MakeButton(QStringLiteral("取消"), QRect(157, 68, 75, 26), this))
    , FBookmark(std::make_unique<TBookmark>())
{
    bookmarks::SetUpDialogFrame(this, QStringLiteral("添加书签"), 242, 104);
    lbl1->setGeometry(10, 10, 222, 18);
    edtTitle->setGeometry(10, 30, 222, 24);
    // Enter in the title confirms, as in any small dialog.
    btnAdd->setDefault(true);
    setTabOrder(edtTitle, btnAdd);
    setTabOrder(btnAdd, btnCancel);
    edtTitle->setFocus();
    // Only the add handler is wrapped by arx::Reported; cancel just rejects and is connected
    // directly.
    connect(btnAdd, &QPushButton::clicked, this, arx::Reported([this] { btnAddClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &TAddBookmarkForm::btnCancelClick);
}

TAddBookmarkForm::~TAddBookmarkForm() = default;

void TAddBookmarkForm::btnAddClick()
{
    // Loading afresh keeps bookmarks saved since the dialog opened; accept runs only if Load and
    // Save both return, so an exception leaves the dialog open.
    FBookmark->Load();
    TBaseBookmark* bookmark = FBookmark->FBook->NewItem();
    bookmark->Title = edtTitle->text();
    // Stored as decimal text, so 1234 becomes "1234", which BookmarkPosition reads back.
    bookmark->Pos = QString::number(FPos);
    FBookmark->Save();
    accept();
}

void TAddBookmarkForm::btnCancelClick()
{
    reject();
}
