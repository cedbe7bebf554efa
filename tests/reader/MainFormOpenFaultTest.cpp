// Books that are no regular file, or stop being one while they open, and
// books of unusual sizes, through the real main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/CodePage.h"
#include "reader/Config.h"
#include "reader/MainFormFM.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/BigBook.h"

namespace {

QStringList StoredHistory()
{
    TFileHistory stored;
    stored.LoadConfig();
    return stored.GetList();
}

} // namespace

class MainFormOpenFaultTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ASSERT_EQ(::mkfifo(QFile::encodeName(app.file("pipe.txt")).constData(), 0600), 0);
        ASSERT_TRUE(QDir(app.path()).mkdir("folder.txt"));
        ASSERT_TRUE(QFile::link(app.file("folder.txt"), app.file("folder-link.txt")));
    }

    // Names that hold something other than a regular file.
    struct NoBook {
        const char* name;
        QString path;
    };
    QList<NoBook> NonRegularFiles() const
    {
        return {
            {"fifo", app.file("pipe.txt")},
            {"/dev/null", QStringLiteral("/dev/null")},
            {"/dev/zero", QStringLiteral("/dev/zero")},
            {"folder", app.file("folder.txt")},
            {"link to a folder", app.file("folder-link.txt")},
        };
    }

    void ExpectRefused(const QString& path)
    {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, path + QStringLiteral(" 不是普通文件!"));
        EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information);
        boxes.clear();
    }
};

// Opened as the open dialog, a drop or a start argument opens them: the
// reader is told it is no regular file (not that it is missing), and
// nothing else changes: the book shown, the current book, the history in
// memory and on disk.
TEST_F(MainFormOpenFaultTest, NonRegularFileIsRefusedAndLeavesAllAsItWas)
{
    const QString book = WriteGbk("书.txt", QStringLiteral("原来的书"));
    form->OpenFile(book);
    for (const NoBook& c : NonRegularFiles()) {
        SCOPED_TRACE(c.name);
        form->OpenFile(c.path);
        ExpectRefused(c.path);
        EXPECT_EQ(view()->text(), QStringLiteral("原来的书"));
        EXPECT_EQ(form->ShownFileName(), book);
        EXPECT_EQ(form->CurrentFileName(), book);
        EXPECT_EQ(form->FileHistory()->GetList(), QStringList{book});
        EXPECT_EQ(StoredHistory(), QStringList{book});
    }
    Drop({app.file("pipe.txt")});
    ExpectRefused(app.file("pipe.txt"));
    EXPECT_EQ(form->FileHistory()->GetList(), QStringList{book});
    // The encoding items still work on the book shown.
    ui().mmUTF8CharSet->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(form->CurrentFileName(), book);
}

// A history entry that became a folder or a fifo since it was read: the
// same box, and the book shown stays current.
TEST_F(MainFormOpenFaultTest, HistoryEntryThatIsNoLongerARegularFileIsRefused)
{
    const QString changed = WriteGbk("变了.txt", QStringLiteral("以前的书"));
    form->OpenFile(changed);
    const QString book = WriteGbk("书.txt", QStringLiteral("原来的书"));
    form->OpenFile(book);
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        ASSERT_TRUE(QFile::remove(changed) || QDir().rmdir(changed));
        ASSERT_TRUE(fifo ? ::mkfifo(QFile::encodeName(changed).constData(), 0600) == 0 : QDir().mkdir(changed));
        ui().btnHistory->click();
        ui().pmHistory->hide();
        ui().pmHistory->actions().first()->trigger();
        ExpectRefused(changed);
        EXPECT_EQ(view()->text(), QStringLiteral("原来的书"));
        EXPECT_EQ(form->CurrentFileName(), book);
        EXPECT_EQ(form->FileHistory()->GetList(), (QStringList{changed, book}));
    }
}

// Started with one as its argument: refused as when opened.
TEST_F(MainFormOpenFaultTest, NonRegularFileAsTheStartArgumentIsRefused)
{
    for (const NoBook& c : NonRegularFiles()) {
        SCOPED_TRACE(c.name);
        form.reset();
        form = std::make_unique<TMainForm>();
        form->show();
        form->OpenAtStart(c.path);
        ExpectRefused(c.path);
        EXPECT_TRUE(view()->text().isEmpty());
        EXPECT_TRUE(form->FileHistory()->GetList().isEmpty());
    }
}

// A link to a regular file is a book like the file.
TEST_F(MainFormOpenFaultTest, LinkToABookOpensIt)
{
    const QString book = WriteGbk("书.txt", QStringLiteral("链接的书"));
    const QString link = app.file("link.txt");
    ASSERT_TRUE(QFile::link(book, link));
    form->OpenFile(link);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(view()->text(), QStringLiteral("链接的书"));
    EXPECT_EQ(form->ShownFileName(), link);
}

// Empty, one byte, zeros only: each is a book, shown as what it holds
// (zeros only are padding: nothing), without a box, and then replaces the
// book shown before it.
TEST_F(MainFormOpenFaultTest, EmptyTinyAndAllZeroBooksShowWhatTheyHold)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"empty", {}, {}},
        {"one letter", "a", QStringLiteral("a")},
        {"one high byte", "\xD6", QStringLiteral("\uFFFD")},
        {"one zero", QByteArray(1, '\0'), {}},
        {"a kilobyte of zeros", QByteArray(1024, '\0'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->OpenFile(WriteGbk("书.txt", QStringLiteral("原来的书")));
        const QString path = app.write(QStringLiteral("%1.txt").arg(c.name), c.bytes);
        form->OpenFile(path);
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(view()->text(), c.text);
        EXPECT_EQ(form->ShownFileName(), path);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("%1.txt - 墨舟文本阅读器").arg(c.name));
    }
}

// The book is deleted, or replaced by a fifo, at some moment while it
// opens, a different moment each time. Whatever the moment, the window
// shows the whole book or says why it cannot: never an empty book in
// silence, never a wait on the fifo.
TEST_F(MainFormOpenFaultTest, BookReplacedWhileOpeningIsShownWholeOrReported)
{
    const QString text = Chapter(50);
    const QByteArray content = platform::encodeAnsi(text);
    const QString path = app.file("book.txt");
    const QByteArray pathName = QFile::encodeName(path);
    // The next change: its delay in microseconds times two, plus one for a
    // fifo; -1 while none is due.
    std::atomic<int> due{-1};
    std::atomic<bool> changed{false};
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        while (!stop) {
            const int next = due.exchange(-1);
            if (next < 0) {
                std::this_thread::yield();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(next / 2));
            ::unlink(pathName.constData());
            if (next % 2) {
                ::mkfifo(pathName.constData(), 0600);
            }
            changed = true;
        }
    });
    form->OpenFile(WriteGbk("原来.txt", QStringLiteral("原来的书")));
    int outcomes[3] = {};
    for (int i = 0; i < 150; ++i) {
        ::unlink(pathName.constData());
        app.write("book.txt", content);
        const QString before = view()->text();
        boxes.clear();
        changed = false;
        due = (i * 331 % 4000) * 2 + i % 2;
        form->OpenFile(path);
        while (!changed) {
            std::this_thread::yield();
        }
        if (boxes.isEmpty()) {
            ASSERT_EQ(view()->text(), text) << "open " << i;
            ++outcomes[0];
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        const bool missing = boxes[0].text == path + QStringLiteral(" 文件不存在!");
        ASSERT_TRUE(missing || boxes[0].text == path + QStringLiteral(" 不是普通文件!")) << boxes[0].text.toStdString();
        ASSERT_EQ(view()->text(), before) << "open " << i;
        ++outcomes[missing ? 1 : 2];
    }
    stop = true;
    changer.join();
    RecordProperty("shown", outcomes[0]);
    RecordProperty("missing", outcomes[1]);
    RecordProperty("notRegular", outcomes[2]);
}

// A 300 MB book, every byte written, opens whole, without a box.
TEST_F(MainFormOpenFaultTest, ThreeHundredMegabyteBookOpensWhole)
{
    const BigBook book(app.file("big.txt"), 300);
    form->OpenFile(book.path);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(book.isTextOf(view()->text()));
}
