/*
 * Exercises the bookmark menu of the main form: its fixed entries, adding through the add dialog,
 * reading Bookmark.xml only when the menu is marked stale, deletions made in the manager, jumping
 * to a bookmark, and refusing a file whose pos is not a plain integer or whose entry lacks a
 * title. Dialogs are answered through platform::setModalHook. Error boxes are collected in the
 * fixture's boxes list instead of being shown. WriteBookmarks rewrites the file behind the menu's
 * back, so a test can see whether the menu reads it again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "arx/widgets/Arxdynamicmenu.h"
#include "bookmarks/Bookmake.h"
#include "bookmarks/widgets/AddBookmarkFormFM.h"
#include "bookmarks/widgets/BookmarkManagerFormFM.h"
#include "tests/reader/MainFormFixture.h"

namespace {

class MainFormBookmarkTest : public MainFormTest {
protected:
    // Opens the bookmark menu with its button and closes it again; the
    // captions of its items, "-" for the separator.
    QStringList ShowBookmarkMenu()
    {
        ui().btnBookmark->click();
        EXPECT_TRUE(ui().pmBookmark->isVisible());
        QStringList captions;
        for (QAction* a : ui().pmBookmark->actions()) {
            // Caption gives the stored title, so an ampersand appears once here even though the
            // action text doubles it.
            captions << (a->isSeparator() ? QStringLiteral("-") : TArxDynamicMenu::Caption(a));
        }
        ui().pmBookmark->hide();
        return captions;
    }

    // The two fixed entries and the separator take indices 0 to 2, so bookmark n sits at 3 + n.
    // Past the end, value() returns nullptr, which the tests use to show that nothing was added.
    QAction* BookmarkItem(int index) const { return ui().pmBookmark->actions().value(3 + index); }

    // Runs the add dialog from the given menu entry, typing nothing.
    TAddBookmarkForm* AddThrough(QAction* entry)
    {
        TAddBookmarkForm* seen = nullptr;
        // Records what the dialog proposes before pressing Add, and returns the dialog's own
        // result, so the menu entry sees the outcome it would get from the user.
        platform::setModalHook([&](QDialog* dialog) {
            seen = qobject_cast<TAddBookmarkForm*>(dialog);
            proposedTitle = seen->edtTitle->text();
            proposedPos = seen->FPos;
            dialogPos = seen->pos();
            seen->btnAdd->click();
            return seen->result();
        });
        entry->trigger();
        // Cleared so that later dialogs in the test are not answered by this hook.
        platform::setModalHook({});
        return seen;
    }

    void WriteBookmarks(const QString& rows)
    {
        // The bytes are encoded with encodeAnsi to match the GB2312 declaration in the header.
        app.write("Bookmark.xml",
                  platform::encodeAnsi(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Root>") + rows
                                       + QStringLiteral("</Root>")));
    }

    QString proposedTitle;
    int proposedPos = -1;
    QPoint dialogPos;
};

const QStringList kFixedItems = {"添加书签", "书签管理", "-"};

} // namespace

TEST_F(MainFormBookmarkTest, FreshStartShowsTheFixedItemsAndCreatesTheFile)
{
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems);
    EXPECT_TRUE(QFile::exists(app.file("Bookmark.xml")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFormBookmarkTest, AddProposesSelectionOrFileNameAndTheMenuListsItLast)
{
    // The cursor is placed first so the test can check that the dialog opens at the mouse.
    QCursor::setPos(QPoint(40, 50));
    ASSERT_NE(AddThrough(ui().mmAddBookmark1), nullptr);
    EXPECT_EQ(proposedTitle, QString()) << "nothing open, nothing selected";
    EXPECT_EQ(proposedPos, 0);
    EXPECT_EQ(dialogPos, QPoint(40, 50)) << "at the mouse";

    // The ampersand in the file name tests how menu captions are escaped.
    form->OpenFile(WriteGbk("三国 & 演义.txt", QStringLiteral("话说天下大势，分久必合，合久必分。")));
    view()->setSelStart(2);
    // Start 2 and length 4 select four characters, which become the proposed title, with 2 as the
    // proposed position.
    view()->setSelLength(4);
    AddThrough(ui().mmAddBookmark2);
    EXPECT_EQ(proposedTitle, QStringLiteral("天下大势"));
    EXPECT_EQ(proposedPos, 2);

    // With the caret at 9 and nothing selected, the title falls back to the file name and the
    // position is 9.
    view()->setSelStart(9);
    AddThrough(ui().mmAddBookmark1);
    EXPECT_EQ(proposedTitle, QStringLiteral("三国 & 演义.txt"));

    // The first bookmark was added with an empty title, so it shows as an empty caption.
    EXPECT_EQ(ShowBookmarkMenu(), (kFixedItems + QStringList{"", "天下大势", "三国 & 演义.txt"}));
    EXPECT_EQ(BookmarkItem(1)->text(), QStringLiteral("天下大势"));
    EXPECT_EQ(BookmarkItem(2)->text(), QStringLiteral("三国 && 演义.txt")) << "& is shown, not a mnemonic";
    EXPECT_EQ(BookmarkItem(2)->data().toInt(), 9);
}

TEST_F(MainFormBookmarkTest, TheMenuIsReadOnlyWhenStale)
{
    WriteBookmarks("<Bookmark title=\"one\" pos=\"1\"/>");
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"one"});
    WriteBookmarks("<Bookmark title=\"two\" pos=\"2\"/>");
    // The file changed on disk, but a menu that is not stale keeps the items it already has.
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"one"}) << "not stale: not read";

    // Either dialog makes it stale, whatever was done in it.
    platform::setModalHook([](QDialog*) { return int(QDialog::Rejected); });
    ui().mmBookmarkManager2->trigger();
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"two"});
    WriteBookmarks("<Bookmark title=\"three\" pos=\"3\"/>");
    // The add dialog, rejected by the same hook, marks the menu stale as well.
    ui().mmAddBookmark1->trigger();
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"three"});
}

TEST_F(MainFormBookmarkTest, ManagerDeletionsReachTheMenu)
{
    WriteBookmarks("<Bookmark title=\"a\" pos=\"1\"/><Bookmark title=\"b\" pos=\"2\"/>");
    EXPECT_EQ(ShowBookmarkMenu(), (kFixedItems + QStringList{"a", "b"}));
    // Deletes the first row and saves, and the menu must drop it on the next showing.
    platform::setModalHook([](QDialog* dialog) {
        auto* manager = qobject_cast<TBookmarkManagerForm*>(dialog);
        manager->lstTitleList->setCurrentRow(0);
        manager->btnDelete->click();
        manager->btnSave->click();
        return manager->result();
    });
    ui().mmBookmarkManager1->trigger();
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"b"});
}

TEST_F(MainFormBookmarkTest, ChoosingABookmarkStopsAutoScrollAndMovesTheCaretIntoView)
{
    form->OpenFile(WriteGbk("long.txt", Chapter(400)));
    const int middle = view()->textLength() / 2;
    WriteBookmarks(QStringLiteral("<Bookmark title=\"中间\" pos=\"%1\"/><Bookmark title=\"末尾之后\" pos=\"99999999\"/>"
                                  "<Bookmark title=\"负数\" pos=\"-5\"/>")
                       .arg(middle));
    ui().cbbAutoDisplay->setCurrentIndex(1);
    // activated is emitted by hand because Qt emits it only for a user's choice, not for
    // setCurrentIndex. Index 1 starts auto-scroll.
    emit ui().cbbAutoDisplay->activated(1);
    ASSERT_TRUE(ui().AutoScrollTimer->isActive());

    ShowBookmarkMenu();
    BookmarkItem(0)->trigger();
    EXPECT_EQ(ui().cbbAutoDisplay->currentText(), QStringLiteral("停止滚动"));
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
    EXPECT_EQ(view()->selStart(), middle);
    EXPECT_TRUE(view()->selectedText().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return ui().bsSkinScrollBar1->value() > 0; })) << "scrolled to the caret";

    // A position past the end is clamped to the text length.
    BookmarkItem(1)->trigger();
    EXPECT_EQ(view()->selStart(), view()->textLength()) << "beyond the end: the end";
    // A negative position is clamped to 0.
    BookmarkItem(2)->trigger();
    EXPECT_EQ(view()->selStart(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFormBookmarkTest, APositionThatIsNoNumberFailsTheMenuUntilMended)
{
    // These are: trailing letters, an empty value, a leading space, hex, full-width digits, and
    // 2147483648, which is one past the largest int. A leading + is accepted, as the good entry
    // shows.
    const QStringList bad = {"12abc", "", " 5", "0x10", "１２", "2147483648"};
    for (const QString& pos : bad) {
        WriteBookmarks(QStringLiteral("<Bookmark title=\"good\" pos=\"+7\"/><Bookmark title=\"bad\" pos=\"%1\"/>")
                           .arg(pos));
        // Cleared on each round so the count belongs to this click alone.
        boxes.clear();
        ui().btnBookmark->click();
        ASSERT_EQ(boxes.size(), 1) << pos.toStdString();
        EXPECT_EQ(boxes[0].caption, QStringLiteral("错误"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("“%1”").arg(pos))) << boxes[0].text.toStdString();
        EXPECT_FALSE(ui().pmBookmark->isVisible());
        ASSERT_NE(BookmarkItem(0), nullptr);
        EXPECT_EQ(BookmarkItem(0)->data().toInt(), 7) << "what came before stays";
        EXPECT_EQ(BookmarkItem(1), nullptr) << "the faulty one is not added";
    }
    // The smallest int is still accepted.
    WriteBookmarks("<Bookmark title=\"good\" pos=\"-2147483648\"/>");
    EXPECT_EQ(ShowBookmarkMenu(), kFixedItems + QStringList{"good"}) << "still stale, so read again";
    // It is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int
    // before it is negated.
    EXPECT_EQ(BookmarkItem(0)->data().toInt(), -2147483647 - 1);
}

TEST_F(MainFormBookmarkTest, ABrokenFileChangesNothingOnDisk)
{
    // A Bookmark with no title attribute.
    const QByteArray broken = "<Root><Bookmark pos=\"1\"/></Root>";
    app.write("Bookmark.xml", broken);
    ui().btnBookmark->click();
    EXPECT_FALSE(ui().pmBookmark->isVisible());
    ui().mmBookmarkManager1->trigger();
    // Each of the two triggers reports the error once, one from the menu button and one from the
    // manager.
    ASSERT_EQ(boxes.size(), 2);
    for (const platform::BoxRequest& box : boxes) {
        EXPECT_TRUE(box.text.contains(QStringLiteral("title"))) << box.text.toStdString();
        EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    }
    EXPECT_EQ(app.read("Bookmark.xml"), broken);
}
