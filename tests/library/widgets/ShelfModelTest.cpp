/*
 * Tests the shelf model behind the book list: its sort keys, quick filters and typed filter, the
 * text each column shows, the missing-file check that runs in the background, and reading-time
 * tooltips with finish estimates. The fixture loads four books that differ in progress, last-read
 * time, time added and size, each backed by a small real file.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "library/widgets/ShelfModel.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Collects titles in row order, after sorting and filtering.
QStringList Titles(const TShelfModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row) {
        titles << model.BookAt(row).Title;
    }
    return titles;
}

} // namespace

class ShelfModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fields in order: id, path, title, author, percent, an empty value, last read, added,
        // size and 0. Each book gets a real one-byte file so it is not missing.
        const auto book = [this](qint64 id, const char* title, const char* author, double percent, qint64 lastRead,
                                 qint64 added, qint64 size) {
            const QString name = QString::fromUtf8(title);
            return TShelfBook{id, app.write(name + ".txt", "x"), name, QString::fromUtf8(author), percent, {},
                              lastRead, added, size, 0};
        };
        // Percent 40/100/0/5, last read 300/200/0/100, added 10/20/30/40 and size
        // 5000/9000/7000/100, so each sort key gives its own order.
        model.SetBooks({book(1, "诡秘之主", "爱潜水的乌贼", 40, 300, 10, 5000),
                        book(2, "凡人修仙传", "忘语", 100, 200, 20, 9000),
                        book(3, "斗破苍穹", "天蚕土豆", 0, 0, 30, 7000),
                        book(4, "阿Q正传", "鲁迅", 5, 100, 40, 100)});
    }

    TempAppDir app;
    TShelfModel model;
};

TEST_F(ShelfModelTest, EachSortKeyOrdersTheShelf)
{
    struct Case {
        TShelfModel::TSortKey key;
        QStringList titles;
    };
    // Every numeric key sorts highest first. Recent follows last read 300, 200, 100, 0. Progress
    // follows 100, 40, 5, 0. Added follows 40, 30, 20, 10. Size follows 9000, 7000, 5000, 100.
    const Case cases[] = {
        {TShelfModel::SortRecent, {"诡秘之主", "凡人修仙传", "阿Q正传", "斗破苍穹"}},
        {TShelfModel::SortTitle, {"阿Q正传", "斗破苍穹", "凡人修仙传", "诡秘之主"}}, // pinyin: a, d, f, g
        {TShelfModel::SortProgress, {"凡人修仙传", "诡秘之主", "阿Q正传", "斗破苍穹"}},
        {TShelfModel::SortAdded, {"阿Q正传", "斗破苍穹", "凡人修仙传", "诡秘之主"}},
        {TShelfModel::SortSize, {"凡人修仙传", "斗破苍穹", "诡秘之主", "阿Q正传"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        model.SetSortKey(c.key);
        EXPECT_EQ(Titles(model), c.titles);
    }
}

TEST_F(ShelfModelTest, QuickFiltersAndTypingNarrowTheShelf)
{
    // Reading keeps the books between 0 and 100 percent (40 and 5), unread keeps 0 and finished
    // keeps 100.
    model.SetQuickFilter(TShelfModel::ShowReading);
    EXPECT_EQ(Titles(model), (QStringList{"诡秘之主", "阿Q正传"}));
    model.SetQuickFilter(TShelfModel::ShowUnread);
    EXPECT_EQ(Titles(model), QStringList{"斗破苍穹"});
    model.SetQuickFilter(TShelfModel::ShowFinished);
    EXPECT_EQ(Titles(model), QStringList{"凡人修仙传"});
    model.SetQuickFilter(TShelfModel::ShowAll);
    model.SetFilterText(QStringLiteral("忘"));
    EXPECT_EQ(Titles(model), QStringList{"凡人修仙传"}) << "by author";
    // The filter text is trimmed and matched without regard to case.
    model.SetFilterText(QStringLiteral(" q "));
    EXPECT_EQ(Titles(model), QStringList{"阿Q正传"}) << "by title, in any case";
    model.SetFilterText(QString());
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ShelfModelTest, TheListTellsProgressAndAMissingFile)
{
    model.SetSortKey(TShelfModel::SortAdded);
    QFile::remove(app.file("阿Q正传.txt"));
    // Loading the same books again starts a new file check, which runs in the background.
    // `WaitFor` waits for it before any cell is read.
    model.SetBooks({model.BookAt(0), model.BookAt(1), model.BookAt(2), model.BookAt(3)});
    ASSERT_TRUE(WaitFor([&] { return !model.CheckingFiles(); }));
    const auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
    // Sorted by time added: 阿Q正传 (40), 斗破苍穹 (30), 凡人修仙传 (20), 诡秘之主 (10).
    EXPECT_EQ(text(0, TShelfModel::ColTitle), QStringLiteral("阿Q正传"));
    EXPECT_TRUE(model.index(0, 0).data(TShelfModel::MissingRole).toBool());
    EXPECT_EQ(model.index(0, 0).data(TShelfModel::CaptionRole).toString(), QStringLiteral("找不到文件"));
    EXPECT_TRUE(text(0, TShelfModel::ColPath).startsWith(QStringLiteral("找不到文件 ")));
    EXPECT_TRUE(model.index(0, 0).data(Qt::ForegroundRole).isValid()) << "greyed";
    // 斗破苍穹 is at 0 percent with a last read of 0: its progress reads as unread and its last-read
    // cell is empty.
    EXPECT_EQ(text(1, TShelfModel::ColProgress), QStringLiteral("未读"));
    EXPECT_TRUE(text(1, TShelfModel::ColLastRead).isEmpty());
    EXPECT_EQ(text(2, TShelfModel::ColProgress), QStringLiteral("读完"));
    EXPECT_EQ(text(3, TShelfModel::ColProgress), QStringLiteral("40.0%"));
    // 5000 bytes is about 4.9 KB, shown as 5 KB.
    EXPECT_EQ(text(3, TShelfModel::ColSize), QStringLiteral("5 KB"));
    EXPECT_EQ(text(3, TShelfModel::ColEncoding), QStringLiteral("GBK"));
    EXPECT_EQ(model.headerData(TShelfModel::ColChapter, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("当前章节"));
    // 3 MB plus 200 KB is about 3.2 MB.
    EXPECT_EQ(TShelfModel::SizeText(3 * 1024 * 1024 + 200 * 1024), QStringLiteral("3.2 MB"));
}

TEST_F(ShelfModelTest, ABookReadTellsItsTimeAndTheRestsEstimateAtItsOwnSpeedOrTheReaders)
{
    constexpr qint64 kMinute = 60 * 1000;
    const auto reading = [this](qint64 id, TReadingSum sum, qint64 length, double percent) {
        TShelfBook book{id, app.write(QStringLiteral("%1.txt").arg(id), "x"), QString::number(id), {}, percent, {},
                        100 + id, id, 10, 0};
        book.Reading = sum;
        book.Length = length;
        return book;
    };
    // The reader's overall speed: 30000 characters in 100 minutes is 300 a minute.
    model.SetReadingOfAll({100 * kMinute, 30000, 9, 5});
    model.SetBooks({reading(1, {70 * kMinute, 28000, 4, 3}, 100000, 40), // 400 a minute, 60000 left
                    reading(2, {2 * kMinute, 2000, 1, 1}, 30000, 0),      // too little: the reader's 300 a minute
                    reading(3, {30 * kMinute, 9000, 2, 2}, 50000, 100),   // finished
                    reading(4, {}, -1, 0)});                              // never shown
    model.SetSortKey(TShelfModel::SortAdded);
    const auto cell = [this](qint64 id, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(model.RowOf(id), column), role).toString();
    };
    // 70 minutes reads as 1 hour 10 minutes. A book never read shows an empty cell.
    EXPECT_EQ(cell(1, TShelfModel::ColReadingTime), QStringLiteral("1 小时 10 分"));
    EXPECT_EQ(cell(4, TShelfModel::ColReadingTime), QString());
    // Book 1 reads at 400 characters a minute with 60000 left: 150 minutes, so 2 hours 30 minutes.
    EXPECT_TRUE(cell(1, 0, Qt::ToolTipRole).endsWith(QStringLiteral("已读 1 小时 10 分，共 4 次\n约 2 小时 30 分读完")));
    // Book 2 uses the reader's 300 a minute for its 30000 characters: 100 minutes, so 1 hour 40
    // minutes.
    EXPECT_TRUE(cell(2, 0, Qt::ToolTipRole).endsWith(QStringLiteral("约 1 小时 40 分读完")));
    // A finished book gets no estimate.
    EXPECT_FALSE(cell(3, 0, Qt::ToolTipRole).contains(QStringLiteral("读完")));
    // With no reading and no known length, the tooltip is just the path.
    EXPECT_EQ(cell(4, 0, Qt::ToolTipRole), model.BookAt(model.RowOf(4)).Path) << "nothing to tell yet";
}
