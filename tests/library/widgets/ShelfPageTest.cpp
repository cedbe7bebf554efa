/*
 * Drives the shelf page widget against a real library database in a temporary app folder. It
 * checks importing files and folders, cancelling, drag and drop, opening, removal with undo,
 * relinking a moved file, renaming, filtering, sorting, the cover card colour and the reading
 * summary. Each fixture test builds a fresh library and page and shows the page. Teardown clears
 * the modal and shell hooks so a hook set in one test never answers another test's dialogs.
 * Imports run in the background, so tests start one and poll the importer until it stops before
 * looking at the model.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/widgets/BookCoverDelegate.h"
#include "library/widgets/ShelfImport.h"
#include "library/widgets/ShelfModel.h"
#include "library/widgets/ShelfPage.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/Shell.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Builds a plain-text book: a title line, then for each chapter a heading line and a line of 100
// copies of one letter, cycling from a to z, so chapter 0 and chapter 26 both use 'a'.
QByteArray Book(const QString& title, int chapters = 20)
{
    QByteArray text = title.toUtf8() + "\n";
    for (int i = 0; i < chapters; ++i) {
        text += QStringLiteral("第%1章 %2\n").arg(i).arg(title).toUtf8() + QByteArray(100, char('a' + i % 26)) + "\n";
    }
    return text;
}

// Collects every row's title and sorts it, so comparisons do not depend on the model's current
// sort order.
QStringList Titles(const TShelfModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row) {
        titles << model.BookAt(row).Title;
    }
    titles.sort();
    return titles;
}

} // namespace

class ShelfPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(900, 600);
        page.show();
    }
    void TearDown() override
    {
        platform::setModalHook({});
        platform::setShellOpenHandler({});
    }

    // Polls for up to 20 seconds until the importer is no longer running; an ASSERT failing here
    // returns only from this helper, so the calling test goes on and reports its own failures too.
    void ImportAndWait(const QStringList& paths)
    {
        page.Import(paths);
        ASSERT_TRUE(WaitFor([&] { return !page.Importer()->Running(); }, 20000));
    }

    // Creates the folder and any missing parents under the temporary app directory, then returns
    // its full path.
    QString Folder(const QString& name)
    {
        QDir().mkpath(app.file(name));
        return app.file(name);
    }

    // Declaration order matters: the library's database lives in app's folder and the page holds a
    // pointer to library, so each member is built after, and destroyed before, the one it depends
    // on.
    TempAppDir app;
    TLibrary library{app.file("Library.db")};
    TShelfPage page{&library};
};

TEST_F(ShelfPageTest, AFolderIsImportedWithItsSubfoldersAndItsCountShown)
{
    const QString root = Folder("书库/玄幻");
    // 300 books are enough that the importer reports progress more than once.
    for (int i = 0; i < 300; ++i) {
        app.write(QStringLiteral("书库/玄幻/书%1-作者%1.txt").arg(i), Book(QStringLiteral("书%1").arg(i)));
    }
    // A non-text file beside the subfolder must be skipped, so the count stays 300 while the
    // subfolder is still walked.
    app.write("书库/说明.doc", "not a book");
    QSignalSpy progress(page.Importer(), &TShelfImport::Progress);
    ImportAndWait({app.file("书库")});
    EXPECT_GE(progress.count(), 2) << "in batches";
    EXPECT_EQ(page.Model()->rowCount(), 300);
    // Freshly imported books have never been opened, so LastRead is 0.
    EXPECT_EQ(page.Model()->BookAt(0).LastRead, 0);
    EXPECT_FALSE(page.CancelImportButton()->isVisible());
    EXPECT_TRUE(page.ImportButton()->isEnabled());

    // Again: nothing new, and the books already there stay as they are.
    ImportAndWait({app.file("书库")});
    EXPECT_EQ(page.Model()->rowCount(), 300);
    EXPECT_EQ(page.Importer()->Added(), 0);
    EXPECT_EQ(page.Importer()->Found(), 300);
}

TEST_F(ShelfPageTest, ACancelledImportKeepsWhatItTookAndEndsAtOnce)
{
    Folder("大书库");
    // 3000 two-chapter books make the import long enough to cancel partway.
    for (int i = 0; i < 3000; ++i) {
        app.write(QStringLiteral("大书库/%1.txt").arg(i), Book(QString::number(i), 2));
    }
    page.Import({app.file("大书库")});
    ASSERT_TRUE(page.CancelImportButton()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return page.Importer()->Found() > 0; }, 20000));
    // The cancel must take effect synchronously: the checks right after the click run without
    // waiting.
    page.CancelImportButton()->click();
    EXPECT_FALSE(page.Importer()->Running());
    EXPECT_FALSE(page.CancelImportButton()->isVisible());
    const int kept = page.Model()->rowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 3000);
    // The 200 ms pause lets any queued background work land, so books added after the cancel would
    // leave the library larger than the model.
    QTest::qWait(200);
    EXPECT_EQ(library.Shelf().size(), size_t(kept)) << "nothing more after the cancel";
}

TEST_F(ShelfPageTest, DroppedFilesAndFoldersAreImported)
{
    const QString one = app.write("单本.txt", Book(QStringLiteral("单本")));
    Folder("夹");
    app.write("夹/夹中书.txt", Book(QStringLiteral("夹中书")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(app.file("夹"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected, so the call goes through the public QObject::event, which still
    // dispatches to the page's override.
    static_cast<QObject&>(page).event(&drop);
    ASSERT_TRUE(WaitFor([&] { return !page.Importer()->Running(); }, 20000));
    EXPECT_EQ(Titles(*page.Model()), (QStringList{"单本", "夹中书"}));
}

TEST_F(ShelfPageTest, DoubleClickAndEnterOpenTheBookInBothViews)
{
    const QString path = app.write("要读.txt", Book(QStringLiteral("要读")));
    ImportAndWait({path});
    QSignalSpy opened(&page, &TShelfPage::OpenRequested);
    // Each pass uses one of the two views, and per the test's name a double-click and an Enter
    // each emit an open request, giving 4 signals over both passes; the plain click only selects.
    for (const bool covers : {true, false}) {
        page.ShowCovers(covers);
        auto* view = static_cast<QAbstractItemView*>(page.CurrentView());
        const QModelIndex first = page.Model()->index(0, 0);
        view->setCurrentIndex(first);
        const QPoint at = view->visualRect(first).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
    }
    ASSERT_EQ(opened.count(), 4);
    // The fourth signal, from the Enter in the second pass, carries the book's file path.
    EXPECT_EQ(opened[3][0].toString(), path);
}

TEST_F(ShelfPageTest, ARemovedBookComesBackWithUndoAndItsFileIsLeftAlone)
{
    const QString path = app.write("移走.txt", Book(QStringLiteral("移走")));
    ImportAndWait({path});
    // Removing drops only the shelf row; the file on disk must survive and the undo button must
    // appear.
    page.RemoveBook(0);
    EXPECT_EQ(page.Model()->rowCount(), 0);
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(page.UndoButton()->isVisible());
    page.UndoButton()->click();
    EXPECT_EQ(page.Model()->rowCount(), 1);
    EXPECT_FALSE(page.UndoButton()->isVisible());

    QString shown;
    // The shell hook captures the path the page hands to the system file browser instead of
    // opening it.
    platform::setShellOpenHandler([&](const QString& target) { shown = target; });
    page.ShowInFolder(0);
    // The book was written straight into the app folder, so its containing folder is the app path.
    EXPECT_EQ(QDir(shown), QDir(app.path()));
}

TEST_F(ShelfPageTest, AMissingBookAsksWhereItWentAndTheReaderCanRenameBooks)
{
    const QString path = app.write("原处.txt", Book(QStringLiteral("原处")));
    ImportAndWait({path});
    const QString moved = app.file("新处.txt");
    // Renaming the file without telling the library makes its stored path stale.
    ASSERT_TRUE(QFile::rename(path, moved));
    page.Reload();
    // The missing-file check runs off the UI thread, so the test waits for it to finish before
    // reading MissingAt.
    ASSERT_TRUE(WaitFor([&] { return !page.Model()->CheckingFiles(); }));
    ASSERT_TRUE(page.Model()->MissingAt(0)) << "looked at off the window's thread";

    QSignalSpy opened(&page, &TShelfPage::OpenRequested);
    // The modal hook answers dialogs in place of the user: a file dialog gets the moved path
    // selected and accepted, and any other dialog is rejected.
    platform::setModalHook([&](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(moved);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    // Opening a missing book asks for its new location, opens it from there and clears the missing
    // flag.
    page.OpenBook(0);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), moved);
    EXPECT_FALSE(page.Model()->MissingAt(0));

    // The rename dialog's first line edit is taken as the title and the second as the author; the
    // hook indexes them without checking, so the dialog must hold at least two.
    platform::setModalHook([](QDialog* dialog) {
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        edits[0]->setText(QStringLiteral("真书名"));
        edits[1]->setText(QStringLiteral("真作者"));
        return int(QDialog::Accepted);
    });
    page.RenameBook(0);
    EXPECT_EQ(page.Model()->BookAt(0).Title, QStringLiteral("真书名"));
    EXPECT_EQ(page.Model()->BookAt(0).Author, QStringLiteral("真作者"));
    EXPECT_TRUE(QFile::exists(moved)) << "the file keeps its name";
}

TEST_F(ShelfPageTest, TypingFiltersAndTheSortBoxOrders)
{
    // File names carry the title in 《》 brackets and the author after 作者：, and the later title
    // checks expect the importer to split them that way.
    for (const char* name : {"《乙书》作者：张三", "《甲书》作者：李四", "《丙书》作者：张五"}) {
        app.write(QString::fromUtf8(name) + ".txt", Book(QString::fromUtf8(name)));
    }
    ImportAndWait({app.path()});
    page.FilterEdit()->insert(QStringLiteral("张")); // as an input method commits it
    EXPECT_EQ(Titles(*page.Model()), (QStringList{"丙书", "乙书"}));
    page.FilterEdit()->clear();
    // setCurrentIndex does not emit activated, which fires only on user interaction, so the signal
    // is emitted by hand to reach the page's handler.
    page.SortBox()->setCurrentIndex(1);
    emit page.SortBox()->activated(1);
    EXPECT_EQ(page.Model()->BookAt(0).Title, QStringLiteral("丙书")) << "bing, jia, yi";
    // None of the three books has been read, so the unread filter keeps all of them and the
    // reading filter keeps none.
    page.QuickFilters()->button(TShelfModel::ShowUnread)->click();
    EXPECT_EQ(page.Model()->rowCount(), 3);
    page.QuickFilters()->button(TShelfModel::ShowReading)->click();
    EXPECT_EQ(page.Model()->rowCount(), 0);
}

TEST(BookCover, TheCardColourComesFromTheTitleAlone)
{
    EXPECT_EQ(TBookCoverDelegate::CardColor(QStringLiteral("诡秘之主")),
              TBookCoverDelegate::CardColor(QStringLiteral("诡秘之主")));
    EXPECT_NE(TBookCoverDelegate::CardColor(QStringLiteral("诡秘之主")),
              TBookCoverDelegate::CardColor(QStringLiteral("凡人修仙传")));
    // The card is painted onto a white image, so pixel (100, 100) shows the title's card colour
    // only if the card covers that spot.
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TBookCoverDelegate::PaintCard(painter, QRect(0, 0, 120, 160), QStringLiteral("诡秘之主"), QStringLiteral("作者"), false);
    painter.end();
    EXPECT_EQ(image.pixel(100, 100), TBookCoverDelegate::CardColor(QStringLiteral("诡秘之主")).rgb())
        << "the card, under the text";
}

TEST_F(ShelfPageTest, ABooksReadingIsToldInItsDetails)
{
    const QString path = app.write("长夜-余生.txt", Book(QStringLiteral("长夜"), 80));
    TBookPlace place;
    place.FileName = path;
    place.Percent = 25;
    // Recording a place at 25 percent creates the book, and its id gives access to the length and
    // the reading stats.
    ASSERT_TRUE(library.Record(place));
    const qint64 id = *library.BookId(path);
    ASSERT_TRUE(library.SetLength(id, 48000));
    const QDate day(2026, 12, 1);
    constexpr qint64 kHalfHour = 30 * 60 * 1000;
    // Two half-hour sessions of 12000 characters, with 2 and 1 reads, sum to 1 hour over 3 reads.
    // 24000 characters in 60 minutes is 400 a minute, and the unread 75% of 48000, 36000
    // characters, takes 90 minutes at that speed.
    ASSERT_TRUE(TReadingStats(library).Add({{id, day, kHalfHour, 12000, 2}, {id, day.addDays(2), kHalfHour, 12000, 1}}));
    page.Reload();

    std::vector<platform::BoxRequest> boxes;
    // The message box handler records each box instead of showing it and answers Ok.
    platform::setMessageBoxHandler([&](const platform::BoxRequest& box) {
        boxes.push_back(box);
        return platform::BoxResult::Ok;
    });
    page.ShowReading(page.Model()->RowOf(id));
    platform::setMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    // Title and author come from the file name split at the hyphen; the first and last dates are
    // the two session days, two days apart.
    EXPECT_EQ(boxes[0].text, QStringLiteral("长夜 - 余生\n阅读时长：1 小时 0 分，共 3 次\n"
                                            "首次阅读：2026-12-01，最近阅读：2026-12-03\n"
                                            "阅读速度：每分钟 400 字\n约 1 小时 30 分读完"));
    EXPECT_EQ(page.Model()->data(page.Model()->index(0, TShelfModel::ColReadingTime), Qt::DisplayRole).toString(),
              QStringLiteral("1 小时 0 分"));
}
