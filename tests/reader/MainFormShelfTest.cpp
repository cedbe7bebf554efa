/*
 * Checks switching between the shelf, reading and statistics pages, opening books from the shelf
 * at their saved place, and restoring the shelf's view and sort order. Restart destroys and
 * rebuilds the form the same way the reading tests do. Key presses are sent to whichever widget
 * has focus, so each press first activates the window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/widgets/ShelfModel.h"
#include "library/widgets/ShelfPage.h"
#include "reader/MainFormFM.h"
#include "reader/ProductConstants.h"
#include "reader/ShellPages.h"
#include "tests/reader/MainFormFixture.h"

class MainFormShelfTest : public MainFormTest {
protected:
    void Restart()
    {
        form.reset();
        form = std::make_unique<TMainForm>();
        form->show();
        form->OpenAtStart(QString());
    }
    // True when the page stack is showing the shelf.
    bool OnShelf() const { return form->Pages()->ShelfShown(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget, and focus only counts once the window is active, hence
        // the wait.
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

TEST_F(MainFormShelfTest, NothingToReopenShowsTheShelfAndTheButtonAndKeySwitchPages)
{
    // The fixture opens no book, so there is nothing to reopen and the shelf is shown.
    Restart();
    EXPECT_TRUE(OnShelf());
    EXPECT_TRUE(ui().btnShelf->isChecked());
    EXPECT_TRUE(form->Shelf()->isVisible());
    // Ctrl+L switches from the shelf to the reading page and gives the text view focus.
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(OnShelf());
    EXPECT_FALSE(ui().btnShelf->isChecked());
    EXPECT_TRUE(view()->widget()->hasFocus());
    ui().btnShelf->click();
    EXPECT_TRUE(OnShelf());

    const QString path = WriteGbk("书.txt", Chapter(100));
    form->OpenFile(path);
    EXPECT_FALSE(OnShelf()) << "a book opened from anywhere shows the book";
    Restart();
    EXPECT_FALSE(OnShelf()) << "the last book reopens";
    EXPECT_EQ(form->ShownFileName(), path);
}

// The shelf shows where the reader is in the book on show, and opens a book
// where it was left, with the keys on its text.
TEST_F(MainFormShelfTest, TheShelfOpensBooksAtTheirPlaceAndShowsTheirProgress)
{
    const QString text = Chapter(400);
    const QString first = WriteGbk("第一本.txt", text);
    const QString second = WriteGbk("第二本.txt", Chapter(300));
    form->OpenFile(first);
    view()->setTopPosition(text.indexOf(QStringLiteral("第200行")));
    // Read back from the view, so the later comparisons use the position the view actually kept.
    const int middle = view()->topPosition();
    // Opening the second book makes it the most recently read one.
    form->OpenFile(second);

    Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(OnShelf());
    TShelfModel* model = form->Shelf()->Model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->BookAt(0).Title, QStringLiteral("第二本")) << "the latest read first";
    EXPECT_EQ(model->BookAt(1).Title, QStringLiteral("第一本"));
    EXPECT_NEAR(model->BookAt(1).Percent, 50, 1);

    auto* covers = form->Shelf()->Covers();
    covers->setCurrentIndex(model->index(1, 0));
    covers->setFocus();
    // Return on the covers view opens the selected book, here the first one.
    Key(Qt::Key_Return);
    EXPECT_FALSE(OnShelf());
    EXPECT_EQ(form->ShownFileName(), first);
    EXPECT_EQ(view()->topPosition(), middle);
    // PageDown only scrolls the book once the text view holds focus.
    ASSERT_TRUE(WaitFor([&] { return view()->widget()->hasFocus(); }));
    Key(Qt::Key_PageDown);
    EXPECT_GT(view()->topPosition(), middle);
}

TEST_F(MainFormShelfTest, TheShelfComesBackAsItWasLeft)
{
    Restart();
    ASSERT_TRUE(OnShelf());
    EXPECT_EQ(form->Shelf()->CurrentView(), form->Shelf()->Covers());
    EXPECT_TRUE(form->Shelf()->Model()->BookCount() == 0);
    QList<QAbstractButton*> buttons = form->Shelf()->findChildren<QAbstractButton*>();
    // The list-view button is found by its caption.
    const auto list = std::find_if(buttons.begin(), buttons.end(),
                                   [](QAbstractButton* b) { return b->text() == QStringLiteral("列表"); });
    ASSERT_NE(list, buttons.end());
    (*list)->click();
    form->Shelf()->SortBox()->setCurrentIndex(TShelfModel::SortSize);
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
    // signal is emitted here by hand.
    emit form->Shelf()->SortBox()->activated(TShelfModel::SortSize);

    Restart();
    EXPECT_EQ(form->Shelf()->CurrentView(), static_cast<QWidget*>(form->Shelf()->List()));
    EXPECT_EQ(form->Shelf()->Model()->SortKey(), TShelfModel::SortSize);
    EXPECT_EQ(form->Shelf()->SortBox()->currentText(), QStringLiteral("大小"));
}

// The statistics page sits beside the shelf, and the seconds read before
// the window closes are in the library afterwards.
TEST_F(MainFormShelfTest, TheStatisticsPageShowsBesideTheShelfAndTheLastSecondsAreKept)
{
    form->OpenFile(WriteGbk("书.txt", Chapter(300)));
    Key(Qt::Key_PageDown);
    ui().btnStats->click();
    EXPECT_TRUE(form->Pages()->StatsShown());
    EXPECT_TRUE(ui().btnStats->isChecked());
    EXPECT_FALSE(ui().btnShelf->isChecked());
    ui().btnShelf->click();
    EXPECT_TRUE(OnShelf());
    EXPECT_FALSE(ui().btnStats->isChecked());
    // Leaving the reading page pauses the counting of reading time.
    QTest::qWait(1200); // long enough for the counting to see the book gone
    const auto counted = [] {
        // Opens the library file separately, so the check reads what was written to disk, not the
        // form's own data.
        TLibrary library(GetLibraryFileName());
        return TReadingStats(library).SumOfAll().Millis;
    };
    const qint64 before = counted();
    ui().btnShelf->click();
    EXPECT_TRUE(form->Pages()->ReadingShown());

    Key(Qt::Key_PageDown);
    QTest::qWait(1500);
    // Destroying the form writes the seconds read since returning from the shelf, which after the
    // 1500 ms wait should be at least 1000 ms.
    form.reset();
    EXPECT_GE(counted() - before, 1000) << "counted again once back from the shelf";
}
