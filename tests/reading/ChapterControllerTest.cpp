/*
 * Drives TChapterController over a real chapter list, chapter panel, splitter, text view, toggle
 * button and next/previous actions, all built in SetUp. The tests cover the panel's state: it is
 * restored open or closed at its width, it follows the reader's drags and toggles, and it stays
 * open when only hidden. They also check that an oversized remembered width still leaves the text
 * room. The last test checks that chapter actions and panel jumps move the text and each emit
 * Moved once. The chapter scan finishes later than Scan returns, so that test waits for it before
 * acting.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSplitter>
#include <QWidget>

#include "reading/ChapterController.h"
#include "tests/support/WaitFor.h"
#include "view/ChapterPanel.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"
#include "view/text/BookChapters.h"

namespace {

// Each chapter is a heading "第N章 山路" and forty identical lines with CRLF endings, so a book of
// chapters chapters has that many headings, all the same length.
QString Book(int chapters)
{
    QString text;
    for (int i = 1; i <= chapters; ++i) {
        text += QStringLiteral("第%1章 山路\r\n").arg(i) + QStringLiteral("　　床前明月光，疑是地上霜。\r\n").repeated(40);
    }
    return text;
}

} // namespace

// The panel, the text and the button as the window holds them.
class ChapterControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 500);
        chapters = new TBookChapters(&window);
        splitter = new QSplitter(&window);
        panel = new TChapterPanel(chapters, splitter);
        // The panel starts hidden so that Restore alone decides whether it shows.
        panel->hide();
        view = CreateTextView(splitter);
        splitter->addWidget(panel);
        splitter->addWidget(view->widget());
        // Stretch goes to the text at index 1, so extra width leaves the panel at the width set
        // for it.
        splitter->setStretchFactor(1, 1);
        splitter->resize(window.size());
        toggle = new QPushButton(&window);
        toggle->setCheckable(true);
        next = new QAction(&window);
        previous = new QAction(&window);
        // Every widget is a child of window and is deleted with the fixture; the controller
        // receives them all in one struct.
        controller = new TChapterController({view, chapters, panel, splitter, toggle, next, previous}, &window);
    }

    // Splitter sizes are in widget order, and the panel was added first.
    int PanelWidth() const { return splitter->sizes().first(); }

    QWidget window;
    TBookChapters* chapters = nullptr;
    QSplitter* splitter = nullptr;
    TChapterPanel* panel = nullptr;
    TTextView* view = nullptr;
    QPushButton* toggle = nullptr;
    QAction* next = nullptr;
    QAction* previous = nullptr;
    TChapterController* controller = nullptr;
};

TEST_F(ChapterControllerTest, ARememberedPanelComesBackOpenAtItsWidth)
{
    controller->Restore({true, 300});
    window.show();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(PanelWidth(), 300);
    EXPECT_EQ(controller->State(), (TChapterPanelState{true, 300}));

    // Setting the sizes acts like a drag; the state must pick up the new width.
    splitter->setSizes({250, 600});
    EXPECT_EQ(controller->State(), (TChapterPanelState{true, 250})) << "dragged by the reader";
    panel->hide();
    // Hiding the panel directly does not close it, so the state follows the toggle rather than
    // visibility.
    EXPECT_EQ(controller->State(), (TChapterPanelState{true, 250})) << "hidden for full screen, not closed";
    panel->show();
    toggle->click();
    EXPECT_FALSE(panel->isVisible());
    // Closing keeps the dragged width, so reopening brings back 250.
    EXPECT_EQ(controller->State(), (TChapterPanelState{false, 250}));
    toggle->click();
    EXPECT_EQ(PanelWidth(), 250);
}

TEST_F(ChapterControllerTest, AClosedOrOversizedPanelLeavesTheTextRoom)
{
    controller->Restore({false, 300});
    window.show();
    EXPECT_FALSE(panel->isVisible());
    // A closed panel keeps its remembered width for the next time it opens.
    EXPECT_EQ(controller->State(), (TChapterPanelState{false, 300})) << "the width waits for the panel";
    toggle->click();
    EXPECT_EQ(PanelWidth(), 300);

    toggle->click();
    // A width of 100000 cannot fit a 900-pixel window; the view must still get at least 200
    // pixels.
    controller->Restore({true, 100000});
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(view->widget()->width(), 200) << "a width from a wider screen";
}

TEST_F(ChapterControllerTest, ChapterKeysAndJumpsMoveTheText)
{
    window.show();
    const QString text = Book(5);
    view->setText(text);
    controller->Scan(text, QString());
    // Waits up to 10000 ms for the scan to end with all five chapters.
    ASSERT_TRUE(WaitFor([&] { return !chapters->Scanning() && chapters->Chapters().size() == 5; }, 10000));
    int moves = 0;
    QObject::connect(controller, &TChapterController::Moved, [&] { ++moves; });

    next->trigger();
    // From the top, next moves to the second chapter, at index 1.
    EXPECT_EQ(view->topPosition(), chapters->Chapters()[1].Position);
    previous->trigger();
    EXPECT_EQ(view->topPosition(), 0);
    // The jump starts one past the heading's "第" with length 1, so it selects exactly the digit
    // "4".
    emit panel->JumpRequested(text.indexOf(QStringLiteral("第4章")) + 1, 1);
    EXPECT_EQ(view->selectedText(), QStringLiteral("4"));
    // The next, previous and jump moves each emit Moved once.
    EXPECT_EQ(moves, 3);

    // Scanning an empty text empties the list at once, with no wait.
    controller->Scan(QString(), QString());
    EXPECT_TRUE(chapters->Chapters().isEmpty()) << "no book, no chapters";
}
