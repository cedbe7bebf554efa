#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>

#include "paging/PagingController.h"
#include "reader/MainFormFM.h"
#include "tests/reader/MainFormFixture.h"
#include "view/PagedView.h"

namespace {

QString ChapteredBook()
{
    QString text;
    for (int chapter = 1; chapter <= 6; ++chapter) {
        text += QStringLiteral("第%1章 月夜\r\n").arg(chapter) + Chapter(80);
    }
    return text;
}

class MainFormPagingTest : public MainFormTest {
protected:
    TPagedView* paged() const { return dynamic_cast<TPagedView*>(view()); }

    void ChooseMode(QAction* mode) { mode->trigger(); }
};

} // namespace

// In pages the status line numbers the page within the chapter, the timed
// page turn turns pages, auto-scroll is not offered, a chapter jump lands
// on the chapter's first page, and the next session opens in pages again
// on the page that was left.
TEST_F(MainFormPagingTest, PagesAreNumberedTurnedByTheTimerAndRemembered)
{
    const QString text = ChapteredBook();
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    ChooseMode(ui().mnSinglePage);
    ASSERT_TRUE(paged()->paged());
    const auto* model = qobject_cast<QStandardItemModel*>(ui().cbbAutoDisplay->model());
    EXPECT_FALSE(model->item(TPagingController::AutoScrollEntry)->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return ui().lblStatus->text().contains(QStringLiteral("第1章 月夜    本章 1/")); }))
        << ui().lblStatus->text().toStdString();
    EXPECT_TRUE(ui().lblStatus->text().endsWith(QStringLiteral("%")));

    ui().edtAutoPage->setValue(1);
    ui().cbbAutoDisplay->setCurrentIndex(2);
    emit ui().cbbAutoDisplay->activated(2);
    const TPage first = paged()->shownPage();
    ASSERT_TRUE(WaitFor([&] { return paged()->shownPage().start == first.end; }, 4000));
    EXPECT_TRUE(ui().lblStatus->text().contains(QStringLiteral("本章 2/")));
    ui().cbbAutoDisplay->setCurrentIndex(0);
    emit ui().cbbAutoDisplay->activated(0);

    const int third = text.indexOf(QStringLiteral("第3章"));
    ui().acNextChapter->trigger();
    ui().acNextChapter->trigger();
    EXPECT_EQ(view()->topPosition(), third);
    paged()->nextPage();
    const int left = view()->topPosition();

    form.reset();
    form = std::make_unique<TMainForm>();
    form->show();
    form->OpenAtStart(QString());
    ASSERT_EQ(form->ShownFileName(), path);
    ASSERT_TRUE(paged()->paged());
    EXPECT_TRUE(ui().mnSinglePage->isChecked());
    EXPECT_LE(view()->topPosition(), left);
    EXPECT_GT(view()->bottomPosition(), left);
}

// Choosing pages while the view scrolls by itself stops the scrolling.
TEST_F(MainFormPagingTest, PagesStopAutoScroll)
{
    form->OpenFile(WriteGbk("书.txt", ChapteredBook()));
    ui().cbbAutoDisplay->setCurrentIndex(1);
    emit ui().cbbAutoDisplay->activated(1);
    ASSERT_TRUE(ui().AutoScrollTimer->isActive());
    ChooseMode(ui().mnDoublePage);
    EXPECT_EQ(ui().cbbAutoDisplay->currentIndex(), 0);
    EXPECT_FALSE(ui().AutoScrollTimer->isActive());
}
