#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "platform/widgets/Modal.h"
#include "reader/HandOverQueue.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace {

class HandOverQueueTest : public ::testing::Test {
protected:
    // Long enough for the quiet time that ends a burst, and more.
    static void Settle() { WaitFor([] { return false; }, 600); }

    TempAppDir app;
    THandOverQueue queue;
    QSignalSpy opened{&queue, &THandOverQueue::OpenRequested};
    QSignalSpy refused{&queue, &THandOverQueue::Refused};
};

} // namespace

// A burst that arrives while a box is open waits for it, then opens its
// last book and names all the others that hold none in one text.
TEST_F(HandOverQueueTest, ABurstWaitsForTheBoxThenOpensItsLastBookAndTellsTheRestOnce)
{
    const QString first = app.write("一.txt", "a");
    const QString last = app.write("二.txt", "b");
    ASSERT_TRUE(QDir(app.path()).mkdir("文件夹"));
    const QString folder = app.file("文件夹");
    const QString missing = app.file("无.txt");
    {
        const platform::TModalScope box;
        for (const QString& name : {missing, first, folder, QString(), last, missing}) {
            queue.Add(name);
        }
        Settle();
        EXPECT_TRUE(opened.isEmpty()) << "delivered inside the box's event loop";
        EXPECT_TRUE(queue.Waiting());
    }
    ASSERT_TRUE(WaitFor([&] { return !queue.Waiting(); }));
    Settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), last);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].toString(),
              missing + " 文件不存在!\n" + folder + " 不是普通文件!\n" + missing + " 文件不存在!");

    // A later burst is a burst of its own; one that only asks for the
    // window brings it forward and tells nothing.
    queue.Add(QString());
    Settle();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1][0].toString(), QString());
    EXPECT_EQ(refused.size(), 1);
}

// However many names hold no book, the box lists a few and counts the rest.
TEST_F(HandOverQueueTest, AFloodOfMissingBooksIsOneShortText)
{
    for (int i = 0; i < 5000; ++i) {
        queue.Add(app.file(QStringLiteral("缺%1.txt").arg(i)));
    }
    Settle();
    ASSERT_EQ(refused.size(), 1);
    const QStringList lines = refused[0][0].toString().split(u'\n');
    ASSERT_EQ(lines.size(), THandOverQueue::MaxListed + 1);
    EXPECT_EQ(lines[0], app.file("缺0.txt") + " 文件不存在!");
    EXPECT_EQ(lines.back(), QStringLiteral("……以及另外 4990 个文件"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString()) << "nothing to open, the window comes forward";
}
