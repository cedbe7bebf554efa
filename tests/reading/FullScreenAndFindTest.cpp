/*
 * Builds a main window shaped like the reader's and hands its parts to TFullScreenController and
 * TFindController. The window holds a 60-pixel band, a panel, the text view and a scroll bar in
 * one column. The find controller learns whether full screen is on through a callback to the
 * full-screen controller, so where its hint appears depends on that controller's state. The tests
 * check that full screen hides the band and bar, then gives back the window's geometry and each
 * widget's earlier visibility. They also check that find walks the matches in order and then shows
 * the not-found hint in the band, or on the text in full screen.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/widgets/FindDialog.h"
#include "reading/FindController.h"
#include "reading/FullScreenController.h"
#include "tests/support/WaitFor.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

// A window as the reader's: a band above the text, a panel and a scroll bar
// beside it, the find dialog and its hint.
class ReadingControllersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        band = new QWidget(central);
        band->setFixedHeight(60);
        panel = new QWidget(central);
        view = CreateTextView(central);
        bar = new QScrollBar(central);
        layout->addWidget(band);
        layout->addWidget(panel);
        layout->addWidget(view->widget(), 1);
        layout->addWidget(bar);
        window.setCentralWidget(central);
        leave = new QAction(&window);
        // The hint reads "not found"; it starts hidden as a child of the band.
        hint = new QLabel(QStringLiteral("未找到"), band);
        hint->hide();
        dialog = new TFindDialog(&window);
        fullScreen = new TFullScreenController({&window, view, band, panel, bar, leave}, &window);
        find = new TFindController({dialog, view, hint, band, QPoint(4, 4), [this] { return fullScreen->Active(); }},
                                   &window);
        // The window is placed at a known rectangle before it is shown, so the full-screen test
        // can compare against exact numbers.
        window.setGeometry(30, 40, 640, 480);
        window.show();
        // Each line "甲乙丙，甲乙丙，甲乙丙。\n" is 13 characters long, so "乙丙" occurs nine times, at 1, 5, 9,
        // 14, 18, 22, 27, 31 and 35.
        view->setText(QStringLiteral("甲乙丙，甲乙丙，甲乙丙。\n").repeated(3));
    }

    QMainWindow window;
    QWidget* band = nullptr;
    QWidget* panel = nullptr;
    TTextView* view = nullptr;
    QScrollBar* bar = nullptr;
    QAction* leave = nullptr;
    QLabel* hint = nullptr;
    TFindDialog* dialog = nullptr;
    TFullScreenController* fullScreen = nullptr;
    TFindController* find = nullptr;
};

TEST_F(ReadingControllersTest, FullScreenHidesAllButTheTextAndGivesTheWindowBackAsItWas)
{
    // The panel is hidden before entering, so leaving must not show it.
    panel->hide();
    fullScreen->Enter();
    EXPECT_TRUE(fullScreen->Active());
    EXPECT_TRUE(leave->isEnabled());
    EXPECT_TRUE(band->isHidden());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(fullScreen->WindowPlace().Geometry, QRect(30, 40, 640, 480)) << "remembered as it was";
    leave->trigger();
    EXPECT_FALSE(fullScreen->Active());
    EXPECT_FALSE(leave->isEnabled());
    EXPECT_FALSE(band->isHidden());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(panel->isHidden()) << "hidden before, hidden after";
    // The window system applies the restored geometry later, so the check polls.
    EXPECT_TRUE(WaitFor([&] { return window.geometry() == QRect(30, 40, 640, 480); }));
}

TEST_F(ReadingControllersTest, FindWalksThroughTheMatchesThenSaysNoMoreWhereTheReaderLooks)
{
    dialog->SetFindText(QStringLiteral("乙丙"));
    QList<int> found;
    // Nine calls reach each of the nine matches once.
    for (int i = 0; i < 9; ++i) {
        find->FindNext();
        found << view->selStart();
    }
    EXPECT_EQ(found.first(), 1);
    EXPECT_EQ(found[1], 5);
    EXPECT_EQ(view->selectedText(), QStringLiteral("乙丙"));
    EXPECT_FALSE(hint->isVisible());
    // A tenth call finds no further match, and the hint appears.
    find->FindNext();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->parentWidget(), band);

    // In full screen the band is hidden, so the hint has to move onto the text view to be seen.
    fullScreen->Enter();
    find->FindNext();
    EXPECT_EQ(hint->parentWidget(), view->widget()) << "the band is gone in full screen";
    EXPECT_TRUE(hint->isVisible());
}
