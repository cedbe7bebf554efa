/*
 * Checks the context menu's two web search items by replacing the shell's open call with a handler
 * that records each target, so no browser starts.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "arx/net/Arxwebserach.h"
#include "platform/widgets/Shell.h"
#include "tests/reader/MainFormFixture.h"

namespace {

class MainFormWebSearchTest : public MainFormTest {
protected:
    // The handler is installed after the base setup and removed before the base teardown, so it
    // never outlives the fixture that owns opened.
    void SetUp() override
    {
        MainFormTest::SetUp();
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
    }
    void TearDown() override
    {
        platform::setShellOpenHandler({});
        MainFormTest::TearDown();
    }

    QStringList opened;
};

TEST_F(MainFormWebSearchTest, TheContextMenuSearchesTheSelectedText)
{
    form->OpenFile(WriteGbk("book.txt", QStringLiteral("床前明月光，疑是地上霜。\r\n")));
    view()->setSelStart(0);
    view()->setSelLength(2);
    ASSERT_EQ(view()->selectedText(), QStringLiteral("床前"));

    // Each item appends the percent-escaped selection to its engine's base URL, and both get the
    // same escapes without any box.
    ui().mnGoogleSerach->trigger();
    ui().mnBaiduSerach->trigger();

    EXPECT_EQ(opened, QStringList({TArxWebSerach::FGoogleURL + "%B4%B2%C7%B0",
                                   TArxWebSerach::FBaiDuURL + "%B4%B2%C7%B0"}));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFormWebSearchTest, NothingSelectedSearchesForNothing)
{
    // With no book and no selection the base URL is opened alone.
    ui().mnBaiduSerach->trigger();
    EXPECT_EQ(opened, QStringList{TArxWebSerach::FBaiDuURL});
}

TEST_F(MainFormWebSearchTest, AHugeSelectionSearchesItsBeginningOnly)
{
    form->OpenFile(WriteGbk("book.txt", QString(5000, u'书')));
    view()->setSelStart(0);
    view()->setSelLength(5000);
    ASSERT_EQ(view()->selectedText().size(), 5000);

    ui().mnBaiduSerach->trigger();

    ASSERT_EQ(opened.size(), 1);
    // 5000 selected characters yield only 1000 repetitions of one character's escapes, so the
    // query is cut short.
    EXPECT_EQ(opened.front(), TArxWebSerach::FBaiDuURL + QStringLiteral("%CA%E9").repeated(1000));
}

} // namespace
