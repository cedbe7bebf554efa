/*
 * Drives the book download window as a user would, against a local HTTP server reached through a
 * proxy: typing a key, picking the search type, clicking 搜索 and double-clicking a row. The fixture
 * replaces the platform's shell opener with a recorder, so opening a download address only appends
 * it to opened. While a search runs, the window stays live with the button disabled and a busy
 * hint. WaitUntilDone polls Searching() and then requires the done hint, which every search,
 * failed or not, must end with. The tests cover the layout, the busy state, which rows survive
 * failures, rows that cannot be opened and closing mid-search.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <thread>

#include "download/Bookdownload.h"
#include "download/widgets/BookDownloadFormFM.h"
#include "platform/HttpClient.h"
#include "platform/widgets/Shell.h"
#include "tests/download/ResultPage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace std::chrono_literals;

// The hint every finished search shows, whether it found books, failed or read an unusable page.
const QString kDoneHint = QStringLiteral("搜索完毕,请双击书名下载");

// Reads the list as the user sees it: one '|'-joined string of all column texts per row, in
// display order.
QStringList Shown(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) {
            cells << item->text(c);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// A person's double click: press, release, double click, release.
void DoubleClick(QTreeWidget* list, QPoint at)
{
    QWidget* viewport = list->viewport();
    const QPointF local(at);
    const QPointF global(viewport->mapToGlobal(at));
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (QEvent::Type type : sequence) {
        // Presses and the double click report the left button held, and releases report none, as
        // in a real click.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        // Events go to the viewport, which receives mouse input in an item view, and sendEvent
        // delivers them at once, before the next one is built.
        QApplication::sendEvent(viewport, &event);
    }
}

class BookDownloadFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the form exists, so nothing the form opens can reach the real shell.
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
        form = std::make_unique<TBookDownloadForm>();
        form->show();
    }
    void TearDown() override
    {
        // The form goes first, so anything opened while it is destroyed still goes to the
        // recorder.
        form.reset();
        platform::setShellOpenHandler({});
    }

    // Types the key, picks the type, clicks 搜索 and waits for the answer.
    void Search(const QString& key, int type)
    {
        form->edtSearchKey->setText(key);
        form->cbbSearchType->setCurrentIndex(type);
        form->btnSearch->click();
        // An ASSERT in a helper returns only from the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(WaitUntilDone());
    }

    bool WaitUntilDone()
    {
        // Gives the search up to 10 000 ms; a search that ended with any other hint still counts
        // as not done.
        return WaitFor([this] { return !form->Searching(); }, 10'000) && form->lblHint->text() == kDoneHint;
    }

    QPoint RowCentre(int row) const
    {
        // visualItemRect is in viewport coordinates, which is what DoubleClick sends its events
        // in.
        return form->lvList->visualItemRect(form->lvList->topLevelItem(row)).center();
    }

    TempAppDir app;
    LocalHttpServer site;
    // Declared after the server it forwards to, because member order sets construction order.
    ScopedHttpProxy proxy{site};
    QStringList opened;
    std::unique_ptr<TBookDownloadForm> form;
};

// Only the four shown columns; the download addresses never appear in the list.
const QStringList kThreeShown = {"斗破苍穹|天蚕土豆|1.2M|服务器1", "凡人修仙传|忘语|15.77M|服务器1",
                                 "诛仙|萧鼎|2345K|服务器1"};

// The window has a 49-pixel band holding key, type, button and hint side by side, and the list
// fills the remaining 442 - 49 = 393 pixels.
TEST_F(BookDownloadFormTest, OpensEmptyWithTheBandAboveTheFourColumns)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("书籍下载"));
    EXPECT_EQ(form->size(), QSize(521, 442));
    EXPECT_NE(form->minimumSize(), form->maximumSize()) << "resizable";
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << "the frame closes it";
    EXPECT_EQ(form->bsSkinPanel1->geometry(), QRect(0, 0, 521, 49));
    EXPECT_EQ(form->edtSearchKey->width(), 121);
    const QList<QWidget*> band = {form->edtSearchKey, form->cbbSearchType, form->btnSearch, form->lblHint};
    for (int i = 1; i < band.size(); ++i) {
        // Each band widget starts to the right of where the one before it ends, so none overlap.
        EXPECT_GT(band[i]->x(), band[i - 1]->geometry().right()) << i;
    }
    EXPECT_EQ(form->cbbSearchType->count(), 2);
    EXPECT_EQ(form->cbbSearchType->itemText(0), QStringLiteral("书名"));
    EXPECT_EQ(form->cbbSearchType->itemText(1), QStringLiteral("作者"));
    EXPECT_EQ(form->cbbSearchType->currentIndex(), 0);
    EXPECT_FALSE(form->cbbSearchType->isEditable());
    EXPECT_EQ(form->btnSearch->text(), QStringLiteral("搜索"));
    EXPECT_TRUE(form->lblHint->text().isEmpty());
    EXPECT_EQ(form->focusWidget(), form->edtSearchKey) << "first in tab order";

    QTreeWidget* list = form->lvList;
    EXPECT_EQ(list->geometry(), QRect(0, 49, 521, 442 - 49));
    const struct {
        QString caption;
        int width;
        Qt::Alignment alignment;
    } columns[] = {{"书名", 140, Qt::AlignLeft}, {"作者", 120, Qt::AlignHCenter}, {"大小", 100, Qt::AlignHCenter},
                   {"来源", 100, Qt::AlignHCenter}};
    ASSERT_EQ(list->columnCount(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), columns[c].caption);
        EXPECT_EQ(list->columnWidth(c), columns[c].width);
        // Only the horizontal part of the alignment is compared.
        EXPECT_EQ(Qt::Alignment(list->headerItem()->textAlignment(c)) & Qt::AlignHorizontal_Mask, columns[c].alignment);
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->rootIsDecorated());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(site.requests().empty()) << "nothing is asked before 搜索";
}

TEST_F(BookDownloadFormTest, ASearchShowsItIsBusyThenListsTheBooksAndADoubleClickOpensOne)
{
    // The 300 ms delay keeps the search running long enough to see the busy state right after the
    // click.
    site.reply(kSearchPath, {.body = ResultPage(ThreeBooks()), .delay = 300ms});
    form->edtSearchKey->setText(QStringLiteral("仙"));
    form->btnSearch->click();
    EXPECT_FALSE(form->btnSearch->isEnabled());
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("正在搜索…"));
    EXPECT_EQ(form->lvList->topLevelItemCount(), 0);
    // Emitting the signal with no item checks that a double click during a search opens nothing.
    form->lvList->itemDoubleClicked(nullptr, 0); // nothing to open while it runs
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(form->btnSearch->isEnabled());
    EXPECT_EQ(Shown(form->lvList), kThreeShown);
    ASSERT_EQ(site.requests().size(), 1u);
    EXPECT_EQ(site.requests()[0].target, (SearchNameUrl + "%CF%C9").toStdString());
    EXPECT_EQ(form->lvList->topLevelItem(1)->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(QFile::exists(app.file("book_page.txt")));

    // Row 1 is the second book, whose link ends in 77.htm, so its text download address ends in id
    // 77.
    DoubleClick(form->lvList, RowCentre(1));
    EXPECT_EQ(opened, QStringList{TxtDownloadUrl + "77"});
    form->lvList->clearSelection();
    // Five pixels above the viewport's bottom lies below the three rows; clearing the selection
    // first keeps a selected row from standing in for the missing one.
    DoubleClick(form->lvList, QPoint(20, form->lvList->viewport()->height() - 5));
    EXPECT_EQ(opened.size(), 1) << "a double click on no row opens nothing";
}

TEST_F(BookDownloadFormTest, EverySearchEndsWithTheHintAndTheRowsOfTheLastGoodPage)
{
    // A 404 as the first search leaves the list empty, yet the search still ends with the done
    // hint.
    site.reply(kSearchPath, 404);
    Search(QStringLiteral("天蚕土豆"), 1);
    EXPECT_EQ(Shown(form->lvList), QStringList{}) << "no good page yet";

    site.reply(kSearchPath, 200, ResultPage(ThreeBooks()));
    Search(QStringLiteral("天蚕土豆"), 1);
    EXPECT_EQ(Shown(form->lvList), kThreeShown);

    // A server error and a page without the result title both keep the rows of the last good page.
    for (const HttpReply& failure : {HttpReply{.status = 500}, HttpReply{.body = "<html>not a result page</html>"}}) {
        site.reply(kSearchPath, failure);
        Search(QString(), 0);
        EXPECT_EQ(Shown(form->lvList), kThreeShown) << "the earlier rows again";
    }
    const std::vector<HttpSeen> seen = site.requests();
    // There is one request per search whatever its outcome; the second was an author search and
    // the last a name search with an empty key.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].target, (SearchAuthorUrl + "%CC%EC%B2%CF%CD%C1%B6%B9").toStdString());
    EXPECT_EQ(seen[3].target, SearchNameUrl.toStdString()) << "an empty key is sent as it is";
}

TEST_F(BookDownloadFormTest, ARowWithoutADownloadAddressIsNotOpened)
{
    QList<BookRow> books = ThreeBooks();
    // A link with no '/' before .htm gives no id, so this row has no download address and no later
    // row is listed.
    books[0].link = QStringLiteral("3456.htm");
    site.reply(kSearchPath, 200, ResultPage(books));
    Search(QStringLiteral("斗破"), 0);
    ASSERT_EQ(form->lvList->topLevelItemCount(), 1);
    DoubleClick(form->lvList, RowCentre(0));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BookDownloadFormTest, ClosingDuringASearchEndsTheSearch)
{
    // The server never answers and the time-out is a minute, so only closing the form can end the
    // search within the 10 s bound.
    site.hang(kSearchPath);
    form->FBookServer->FHttp->TimeoutMs = 60'000;
    form->btnSearch->click();
    // Waits until the request has reached the server, so the close lands while the search is in
    // flight.
    while (site.requests().empty()) {
        std::this_thread::sleep_for(5ms);
    }
    QElapsedTimer clock;
    clock.start();
    form->close();
    form.reset();
    EXPECT_LT(clock.elapsed(), 10'000) << "not left to the time-out";
    // Lets events queued during the close run before checking that no page file or opened address
    // came of them.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(app.file("book_page.txt")));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
