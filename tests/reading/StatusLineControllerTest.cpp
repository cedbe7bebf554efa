/*
 * Tests TStatusLineController, which writes the line under the text. The line holds the chapter at
 * the view's top, the page text and the percent read, and optionally the time the rest of that
 * chapter takes at the reading speed. The fixture lays out a real view, chapter panel and label,
 * scans a five-chapter book and waits for the scan to end. It then builds the controller with
 * callbacks for the file name, page text and speed, so the test sets them directly. Restore(true,
 * false) shows the line without the time left, and it does not emit Changed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "reading/StatusLineController.h"
#include "tests/support/WaitFor.h"
#include "view/ChapterPanel.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"
#include "view/text/BookChapters.h"

namespace {

QString Book(int chapters)
{
    QString text;
    for (int i = 1; i <= chapters; ++i) {
        // Each chapter is a heading and forty identical lines with LF endings, so all five
        // chapters are the same length.
        text += QStringLiteral("第%1章 山路\n").arg(i) + QStringLiteral("　　床前明月光，疑是地上霜。\n").repeated(40);
    }
    return text;
}

} // namespace

// The line under a real view with its chapters found; the speed is the
// test's to set, as the counted reading would.
class StatusLineControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 400);
        auto* layout = new QVBoxLayout(&window);
        view = CreateTextView(&window);
        layout->addWidget(view->widget());
        layout->addWidget(panel);
        layout->addWidget(line);
        window.show();
        view->setText(Book(5));
        chapters->Scan(view->text(), QString());
        ASSERT_TRUE(WaitFor([&] { return !chapters->Scanning() && chapters->Chapters().size() == 5; }, 10000));
        // The action must be checkable for setChecked to change it and turn the time left on.
        showTimeLeft->setCheckable(true); // as the menu's item is
        status = new TStatusLineController({&window, view, bar, chapters, panel, line, showLine, showTimeLeft,
                                            [] { return QStringLiteral("/书/山路.txt"); }, [this] { return page; },
                                            [this] { return speed; }},
                                           &window);
        status->Restore(true, false);
    }

    QWidget window;
    // These members are created in declaration order as children of window and are deleted with
    // it; the view is made in SetUp.
    TBookChapters* chapters = new TBookChapters(&window);
    TChapterPanel* panel = new TChapterPanel(chapters, &window);
    QLabel* line = new QLabel(&window);
    QScrollBar* bar = new QScrollBar(&window);
    QCheckBox* showLine = new QCheckBox(&window);
    QAction* showTimeLeft = new QAction(&window);
    TTextView* view = nullptr;
    QString page;
    double speed = 0;
    TStatusLineController* status = nullptr;
};

TEST_F(StatusLineControllerTest, TheLineTellsTheChapterThePageAndTheTimeTheChapterStillTakes)
{
    const int secondChapter = chapters->Chapters()[1].Position;
    view->setTopPosition(secondChapter);
    page = QStringLiteral("第 3/40 页");
    status->Update();
    // The second chapter starts exactly one fifth into five equal chapters, hence 20.0%; four
    // spaces separate the parts.
    EXPECT_EQ(line->text(), QStringLiteral("第2章 山路    第 3/40 页    20.0%"));

    QSignalSpy changed(status, &TStatusLineController::Changed);
    // Checking the action emits Changed once, but a speed of 0 adds no time.
    showTimeLeft->setChecked(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(line->text(), QStringLiteral("第2章 山路    第 3/40 页    20.0%")) << "no speed known yet";

    const int chapterLength = chapters->Chapters()[2].Position - secondChapter;
    // The speed makes a whole chapter take 12 minutes, and the view sits at the chapter's start,
    // so the line says 12 分.
    speed = chapterLength / 12.0;
    status->Update();
    EXPECT_EQ(line->text(), QStringLiteral("第2章 山路    第 3/40 页    20.0%    本章还需约 12 分"));
    // Half the chapter remains, about 6 minutes at the same speed.
    view->setTopPosition(secondChapter + chapterLength / 2);
    status->Update();
    // The page begins at the start of its line, a little before the middle.
    EXPECT_TRUE(line->text().contains(QRegularExpression(QStringLiteral("本章还需约 [67] 分$")))) << line->text().toStdString();

    // Unchecking hides the line but leaves the time left switched on.
    showLine->setChecked(false);
    EXPECT_TRUE(line->isHidden());
    EXPECT_FALSE(status->LineShown());
    EXPECT_TRUE(status->TimeLeftShown());
    status->Restore(true, false);
    // The two changes are the time-left check and the line being hidden; Restore adds none.
    EXPECT_EQ(changed.count(), 2) << "restoring is not a change";
    EXPECT_FALSE(line->text().contains(QStringLiteral("本章")));
}
