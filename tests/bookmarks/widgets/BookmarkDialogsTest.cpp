/*
 * Checks the two bookmark dialogs: the add form, a title edit with 添加 and 取消, and the manager
 * form, a title list with 删除, 清空, 保存 and 取消. The tests cover frame, layout and tab order, and that
 * Bookmark.xml changes only when the dialog is accepted. When the file cannot be read or written,
 * the click shows exactly one error box, the dialog stays open and unresolved, and the file keeps
 * its bytes. The helpers write a starting file through TBookmark, read list rows, follow the Tab
 * chain and record the boxes a click raises.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <stdexcept>

#include "bookmarks/Bookmake.h"
#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "bookmarks/widgets/BookmarkManagerFormFM.h"
#include "platform/widgets/MessageBox.h"
#include "tests/bookmarks/BookmarkFiles.h"
#include "tests/support/TempAppDir.h"

namespace {

// Load, then Clear, then append, so the file ends up holding exactly the given bookmarks whatever
// it held before.
void Store(const QList<QPair<QString, QString>>& bookmarks)
{
    TBookmark file;
    file.Load();
    file.FBook->Clear();
    for (const auto& [title, pos] : bookmarks) {
        Append(file, title, pos);
    }
    file.Save();
}

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        rows << list->item(i)->text();
    }
    return rows;
}

// Where Tab goes from w: the next widget in the focus chain that takes the
// focus by Tab and is not one of w's own parts (a list's scroll bars).
QWidget* NextTabStop(QWidget* w)
{
    // The walk stops once the chain wraps back to w, returning nullptr if no other widget
    // qualifies.
    for (QWidget* next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain()) {
        // A stop needs the TabFocus bit, must be visible within w's window and must not be a child
        // of w, which skips a list's own scroll bars.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(w->window()) && !w->isAncestorOf(next)) {
            return next;
        }
    }
    return nullptr;
}

QList<platform::BoxRequest> ClickRecordingBoxes(QPushButton* button)
{
    QList<platform::BoxRequest> boxes;
    // Every box is answered Ok and recorded into the local list captured by reference; the handler
    // is cleared before returning, so it never outlives `boxes`.
    platform::setMessageBoxHandler([&](const platform::BoxRequest& r) {
        boxes.append(r);
        return platform::BoxResult::Ok;
    });
    button->click();
    platform::setMessageBoxHandler({});
    return boxes;
}

bool HasNoCloseButton(const QWidget* w)
{
    const Qt::WindowFlags flags = w->windowFlags();
    // No close button means CustomizeWindowHint is set while both the close-button and system-menu
    // hints are cleared.
    return flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowCloseButtonHint)
        && !flags.testFlag(Qt::WindowSystemMenuHint);
}

} // namespace

TEST(AddBookmarkForm, FrameControlsAndTabOrder)
{
    TempAppDir app;
    TAddBookmarkForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("添加书签"));
    EXPECT_EQ(form.size(), QSize(242, 104));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed border";
    EXPECT_TRUE(HasNoCloseButton(&form));
    EXPECT_EQ(form.lbl1->text(), QStringLiteral("标题"));
    EXPECT_LT(form.lbl1->geometry().bottom(), form.edtTitle->geometry().top());
    EXPECT_EQ(form.btnAdd->text(), QStringLiteral("添加"));
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(NextTabStop(form.edtTitle), form.btnAdd);
    EXPECT_EQ(NextTabStop(form.btnAdd), form.btnCancel);
    // Building and showing the add form must not create or read Bookmark.xml.
    EXPECT_FALSE(QFile::exists(app.file("Bookmark.xml"))) << "nothing is read before 添加";
}

TEST(AddBookmarkForm, AddAppendsExactlyWhatIsTypedCancelWritesNothing)
{
    TempAppDir app;
    // The file starts with one bookmark; 取消 must leave it as it is.
    Store({{QStringLiteral("旧"), QStringLiteral("3")}});
    {
        TAddBookmarkForm form;
        form.FPos = 1234;
        form.edtTitle->setText(QStringLiteral("  第十章 & 尾声 "));
        form.btnCancel->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(LoadTitles(), QStringList{"旧@3"});
    // Two identical adds append two entries. The title keeps its leading and trailing spaces and
    // its &, and pos comes from FPos, so each reads as "  第十章 & 尾声 @1234".
    for (int round = 0; round < 2; ++round) {
        TAddBookmarkForm form;
        form.FPos = 1234;
        form.edtTitle->setText(QStringLiteral("  第十章 & 尾声 "));
        form.btnAdd->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    TAddBookmarkForm empty;
    // A form with no title typed and FPos left unchanged appends "@0".
    empty.btnAdd->click();
    EXPECT_EQ(LoadTitles(), (QStringList{"旧@3", "  第十章 & 尾声 @1234", "  第十章 & 尾声 @1234", "@0"}));
}

TEST(AddBookmarkForm, AFileThatCannotTakeItKeepsTheDialogOpenAndTheFileAsItWas)
{
    TempAppDir app;
    const QByteArray good = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Root/>\n";
    const QList<QPair<QByteArray, bool>> cases = {
        {"<Root><Bookmark title=\"x\"></Root>", false}, // malformed
        {good, true},                                  // marked read-only by its owner
    };
    // One file is malformed and the other is readable but not writable; both must fail the add.
    for (const auto& [bytes, readOnly] : cases) {
        const QString path = app.write("Bookmark.xml", bytes);
        if (readOnly) {
            QFile::setPermissions(path, QFileDevice::ReadOwner);
        }
        TAddBookmarkForm form;
        form.show();
        // Called directly, the slot throws; the same failure through a real click is shown as a
        // single error box instead.
        EXPECT_THROW(form.btnAddClick(), std::runtime_error);
        const QList<platform::BoxRequest> boxes = ClickRecordingBoxes(form.btnAdd);
        ASSERT_EQ(boxes.size(), 1) << "the click shows the error";
        EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
        EXPECT_TRUE(form.isVisible());
        // A result of 0 means the dialog was neither accepted nor rejected.
        EXPECT_EQ(form.result(), 0);
        // Write permission is restored before the read and the next round, which rewrites the
        // file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(app.read("Bookmark.xml"), bytes);
    }
}

TEST(BookmarkManagerForm, FrameControlsAndTabOrder)
{
    TempAppDir app;
    Store({{QStringLiteral("a&b"), QStringLiteral("1")}, {QStringLiteral("二"), QStringLiteral("2")}});
    TBookmarkManagerForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("书签管理"));
    EXPECT_EQ(form.size(), QSize(360, 275));
    EXPECT_TRUE(HasNoCloseButton(&form));
    // Row text is the raw title, so a&b keeps a single &.
    EXPECT_EQ(Rows(form.lstTitleList), (QStringList{"a&b", "二"}));
    const QList<QPushButton*> column = {form.btnDelete, form.btnClear, form.btnSave, form.btnCancel};
    const QStringList captions = {"删除", "清空", "保存", "取消"};
    for (int i = 0; i < column.size(); ++i) {
        EXPECT_EQ(column[i]->text(), captions[i]);
        EXPECT_GT(column[i]->x(), form.lstTitleList->geometry().right());
        if (i > 0) {
            EXPECT_GT(column[i]->y(), column[i - 1]->y());
        }
    }
    // The gap from 清空 down to 保存 is more than twice the gap from 删除 to 清空, which sets the save
    // pair apart from the edit pair.
    EXPECT_GT(form.btnSave->y() - form.btnClear->y(), 2 * (form.btnClear->y() - form.btnDelete->y()));
    EXPECT_EQ(NextTabStop(form.lstTitleList), form.btnDelete);
    EXPECT_EQ(NextTabStop(form.btnClear), form.btnSave);
    EXPECT_EQ(NextTabStop(form.btnSave), form.btnCancel);
    EXPECT_EQ(NextTabStop(form.btnDelete), form.btnClear);
}

TEST(BookmarkManagerForm, DeleteAndClearAreSavedOrDropped)
{
    TempAppDir app;
    const QList<QPair<QString, QString>> three = {
        {QStringLiteral("一"), QStringLiteral("1")}, {QStringLiteral("二"), QStringLiteral("2")},
        {QStringLiteral("三"), QStringLiteral("3")}};
    struct Case {
        const char* what;
        std::function<void(TBookmarkManagerForm&)> act;
        bool save;
        QStringList stored;
    };
    // Each case is an action, then 保存 or 取消, then what the file must hold. Delete without a
    // selected row removes nothing; delete and clear only reach the file through 保存.
    const QList<Case> cases = {
        {"delete without a selection", [](TBookmarkManagerForm& f) { f.btnDelete->click(); }, true,
         {"一@1", "二@2", "三@3"}},
        {"delete the second, save",
         [](TBookmarkManagerForm& f) {
             f.lstTitleList->setCurrentRow(1);
             f.btnDelete->click();
             EXPECT_EQ(Rows(f.lstTitleList), (QStringList{"一", "三"}));
         },
         true, {"一@1", "三@3"}},
        {"delete the second, cancel",
         [](TBookmarkManagerForm& f) {
             f.lstTitleList->setCurrentRow(1);
             f.btnDelete->click();
         },
         false, {"一@1", "二@2", "三@3"}},
        {"clear, save",
         [](TBookmarkManagerForm& f) {
             f.btnClear->click();
             EXPECT_EQ(f.lstTitleList->count(), 0);
         },
         true, {}},
        {"clear, cancel", [](TBookmarkManagerForm& f) { f.btnClear->click(); }, false, {"一@1", "二@2", "三@3"}},
    };
    for (const Case& c : cases) {
        // The file is reset to the same three bookmarks before every case, so the cases do not
        // depend on one another.
        Store(three);
        TBookmarkManagerForm form;
        c.act(form);
        (c.save ? form.btnSave : form.btnCancel)->click();
        EXPECT_EQ(form.result(), c.save ? QDialog::Accepted : QDialog::Rejected) << c.what;
        EXPECT_EQ(LoadTitles(), c.stored) << c.what;
    }
}

TEST(BookmarkManagerForm, AFailedSaveKeepsTheDialogOpenAndTheFileWhole)
{
    TempAppDir app;
    Store({{QStringLiteral("一"), QStringLiteral("1")}});
    const QByteArray before = app.read("Bookmark.xml");
    TBookmarkManagerForm form;
    form.show();
    form.btnClear->click();
    // The file is made read-only only after the form has loaded it, so the failure happens at save
    // time.
    QFile::setPermissions(app.file("Bookmark.xml"), QFileDevice::ReadOwner);
    const QList<platform::BoxRequest> boxes = ClickRecordingBoxes(form.btnSave);
    QFile::setPermissions(app.file("Bookmark.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(boxes.size(), 1);
    // The single box is expected to mention 只读, and the file keeps its earlier bytes.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("只读"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(app.read("Bookmark.xml"), before);
    // With write permission back, the same open dialog saves its cleared list, so the failed save
    // left its in-memory state intact.
    form.btnSave->click();
    EXPECT_EQ(LoadTitles(), QStringList());
}

TEST(BookmarkManagerForm, ABrokenFileStopsTheConstructor)
{
    TempAppDir app;
    app.write("Bookmark.xml", "<Root><!-- x --></Root>");
    // A file containing a comment makes the manager form's constructor throw, and the file is left
    // exactly as written.
    EXPECT_THROW(TBookmarkManagerForm form, std::runtime_error);
    EXPECT_EQ(app.read("Bookmark.xml"), QByteArray("<Root><!-- x --></Root>"));
}
