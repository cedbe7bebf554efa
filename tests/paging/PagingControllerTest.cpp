/*
 * Tests the paging settings file and the paging controller. The controller ties the page-mode
 * actions, the animation and chapter-break toggles and the auto-display combo box to a paged view
 * and the book's chapters. When built it loads the settings file and applies it to the view and
 * actions, and it saves each change. Outside scroll mode it disables the auto-scroll entry and
 * signals ScrollingUnavailable. It turns the view's page position into a status line that counts
 * pages within the current chapter.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <memory>

#include "paging/PagingController.h"
#include "paging/PagingSettings.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"
#include "view/PagedView.h"
#include "view/text/BookChapters.h"

namespace {

// Each chapter is a heading and 60 identical lines with CRLF endings, enough to span several pages
// at the fixture's view size.
QString Book(int chapters)
{
    QString text;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        text += QStringLiteral("第%1章 夜\r\n").arg(chapter);
        for (int line = 0; line < 60; ++line) {
            text += QStringLiteral("　　床前明月光，疑是地上霜。举头望明月，低头思故乡。\r\n");
        }
    }
    return text;
}

// The display page's controls, a shown view and the book's chapters, as
// the window hands them to the controller.
class PagingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed pixel size and view size keep page counts the same from run to run.
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(16);
        view.setViewFont(font);
        view.resize(1100, 400);
        view.show();
        autoDisplay.addItems({QStringLiteral("停止滚动"), QStringLiteral("自动滚屏"), QStringLiteral("自动翻页")});
    }

    // Builds a controller over the fixture's widgets and settings file, so a second one built
    // after a reset reads what the first one saved.
    std::unique_ptr<TPagingController> Make()
    {
        return std::make_unique<TPagingController>(
            TPagingController::TParts{
                &view, &chapters, {&scroll, &single, &twoPages}, &animation, &breaks, &autoDisplay, settingsFile},
            nullptr);
    }

    // The combo's items live in a QStandardItemModel, so offering or withdrawing an entry shows in
    // that item's enabled flag.
    bool ScrollOffered() const
    {
        const auto* model = qobject_cast<QStandardItemModel*>(autoDisplay.model());
        return model->item(TPagingController::AutoScrollEntry)->isEnabled();
    }

    TempAppDir app;
    QString settingsFile = app.file(QStringLiteral("Paging.ini"));
    TPagedView view;
    TBookChapters chapters;
    QAction scroll;
    QAction single;
    QAction twoPages;
    QAction animation;
    QAction breaks;
    QComboBox autoDisplay;
};

} // namespace

// The file keeps the three choices; what it cannot make sense of is the
// default.
TEST(PagingSettingsTest, KeepsTheChoicesAndReadsNonsenseAsDefaults)
{
    TempAppDir app;
    const QString file = app.file(QStringLiteral("Paging.ini"));
    // A file that does not exist loads as the default settings.
    EXPECT_EQ(TPagingSettings::Load(file), TPagingSettings{});
    const TPagingSettings chosen{TPageMode::Double, false, false};
    chosen.Save(file);
    EXPECT_EQ(TPagingSettings::Load(file), chosen);
    // Mode and Animation hold values that cannot be read and ChapterBreaks is absent, so all three
    // fall back to scroll mode with both toggles on.
    app.write(QStringLiteral("Paging.ini"), QByteArray("[Paging]\nMode=sideways\nAnimation=x\n"));
    const TPagingSettings read = TPagingSettings::Load(file);
    EXPECT_EQ(read.Mode, TPageMode::Scroll);
    EXPECT_TRUE(read.Animation);
    EXPECT_TRUE(read.ChapterBreaks);
}

// The mode chosen is on the view at once, on disk, and on the view of the
// next session; auto-scroll is not offered on pages and stops when pages
// come.
TEST_F(PagingControllerTest, TheModeIsAppliedRememberedAndTakesAutoScrollAway)
{
    auto controller = Make();
    EXPECT_FALSE(view.paged());
    EXPECT_TRUE(ScrollOffered());
    autoDisplay.setCurrentIndex(TPagingController::AutoScrollEntry);
    QSignalSpy stop(controller.get(), &TPagingController::ScrollingUnavailable);
    twoPages.trigger();
    EXPECT_EQ(view.pageMode(), TPageMode::Double);
    EXPECT_FALSE(ScrollOffered());
    EXPECT_EQ(stop.count(), 1);
    animation.setChecked(false);
    breaks.setChecked(false);
    EXPECT_FALSE(view.turnAnimation());
    EXPECT_FALSE(view.chapterBreaks());

    controller.reset();
    // The view is set back to scroll with animation on, so the new controller must restore double
    // pages and no animation from the file, not from the view.
    view.setPageMode(TPageMode::Scroll);
    view.setTurnAnimation(true);
    controller = Make();
    EXPECT_EQ(view.pageMode(), TPageMode::Double);
    EXPECT_TRUE(twoPages.isChecked());
    EXPECT_FALSE(scroll.isChecked());
    EXPECT_FALSE(animation.isChecked());
    EXPECT_FALSE(view.turnAnimation());

    controller->SetMode(TPageMode::Scroll);
    EXPECT_TRUE(ScrollOffered());
    EXPECT_TRUE(controller->PageText().isEmpty());
}

// The chapters found break the pages and number them: the page within the
// chapter, "…" while the chapter is still being counted.
TEST_F(PagingControllerTest, ChaptersNumberThePagesOnTheStatusLine)
{
    auto controller = Make();
    controller->SetMode(TPageMode::Single);
    const QString text = Book(5);
    view.setText(text);
    // Before any chapters are scanned, the status line already counts pages starting at 1.
    EXPECT_TRUE(WaitFor([&] { return controller->PageText().startsWith(QStringLiteral("本章 1/")); }));
    chapters.Scan(text, QString());
    ASSERT_TRUE(WaitFor([&] { return chapters.Chapters().size() == 5; }));
    // Jumping to the fourth chapter's start puts the view on that chapter's first page; the count
    // is awaited because it is still being worked out.
    view.setTopPosition(chapters.Chapters()[3].Position);
    ASSERT_TRUE(WaitFor([&] { return view.pageNumber().count > 0; }));
    const int count = view.pageNumber().count;
    EXPECT_GT(count, 1);
    EXPECT_EQ(view.topPosition(), chapters.Chapters()[3].Position);
    EXPECT_EQ(controller->PageText(), QStringLiteral("本章 1/%1 页").arg(count));
    view.nextPage();
    EXPECT_EQ(controller->PageText(), QStringLiteral("本章 2/%1 页").arg(count));

    controller->SetMode(TPageMode::Double);
    ASSERT_EQ(view.columnCount(), 2);
    view.setTopPosition(chapters.Chapters()[1].Position);
    ASSERT_TRUE(WaitFor([&] { return view.pageNumber().count > 0; }));
    // In two-page mode the status line shows both visible pages, 1-2, out of the chapter's count.
    EXPECT_EQ(controller->PageText(), QStringLiteral("本章 1-2/%1 页").arg(view.pageNumber().count));
}
