/*
 * Tests TConfig and TFileHistory, which share Config.ini in the application folder, stored in the
 * ANSI encoding with CRLF line ends. TempAppDir gives each test a fresh folder. The first object
 * to load reads the file into a copy that later objects reuse. SaveConfig writes that copy to the
 * file, while WriteConfig only changes the copy. When the last object goes, the copy is dropped
 * unwritten. Sections are written in the order they first appear, and existing keys keep the order
 * the file gave them, with new keys appended after them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/MemIniFile.h"
#include "reader/Config.h"
#include "reader/ProductConstants.h"
#include "tests/support/TempAppDir.h"

namespace {

// Config.ini is stored in the platform's ANSI code page, so expected bytes must be encoded the
// same way.
QByteArray Ansi(const QString& text)
{
    return platform::encodeAnsi(text);
}

QString HistoryFile(int i)
{
    return QStringLiteral("/home/读者/书%1.txt").arg(i);
}

} // namespace

TEST(Config, FirstRunWritesTheWholeFileInItsLayout)
{
    TempAppDir app;
    ASSERT_EQ(GetConfigFileName(), app.file("Config.ini"));
    const QString book = QStringLiteral("/home/读者/小说 & 杂志/书.txt");
    {
        TFileHistory history;
        TConfig config;
        history.LoadConfig();
        config.LoadConfig();
        // The defaults with no file: character set 134, colour 0, size 11 and background 16777215.
        EXPECT_EQ(config.FFont.Charset(), 134);
        EXPECT_EQ(config.FFont.Color(), 0);
        EXPECT_EQ(config.FFont.Name(), QStringLiteral("宋体"));
        EXPECT_EQ(config.FFont.Size(), 11);
        EXPECT_EQ(config.FBackColor, 16777215);
        EXPECT_EQ(config.FScrollTime, 1000);
        EXPECT_EQ(config.FPageTime, 10);
        EXPECT_TRUE(history.GetList().isEmpty());

        history.Add(book);
        history.SaveConfig();
        // Saving the history alone writes only its section, because the copy holds nothing else
        // yet.
        EXPECT_EQ(app.read("Config.ini"), Ansi(QStringLiteral("[文件列表]\r\n文件0=") + book + "\r\n\r\n"));
        config.SaveConfig();
    }
    // Height is derived from Size: 11 points is 14.67 pixels, rounded to 15 and written as -15.
    EXPECT_EQ(app.read("Config.ini"),
              Ansi(QStringLiteral("[文件列表]\r\n文件0=") + book + "\r\n\r\n"
                   "[字体]\r\nCharset=134\r\nColor=0\r\nHeight=-15\r\nName=宋体\r\nSize=11\r\n\r\n"
                   "[背景]\r\nColor=16777215\r\n\r\n"
                   "[自动滚动]\r\nScrollTime=1000\r\nPageTime=10\r\n\r\n"));

    TFileHistory history;
    TConfig config;
    history.LoadConfig();
    config.LoadConfig();
    EXPECT_EQ(history.GetList(), QStringList{book});
    EXPECT_EQ(config.FFont.Height(), -15);
}

TEST(Config, ReadsWhatTheFileHolds)
{
    struct Case {
        const char* name;
        QString file;
        int charset, size, scrollTime, pageTime;
    };
    // Keys match regardless of case. Values may be hexadecimal with 0x or $, and an unreadable or
    // empty value keeps the default. Size wins over Height, and Height alone leaves the size at
    // 11. Only the low byte of the character set is kept: 390 is 0x186, giving 0x86 = 134, and -1
    // gives 255.
    const Case cases[] = {
        {"lower-case key", QStringLiteral("[自动滚动]\r\nscrolltime=40\r\n"), 134, 11, 40, 10},
        {"hexadecimal", QStringLiteral("[自动滚动]\r\nScrollTime=0x3E8\r\nPageTime=$1E\r\n"), 134, 11, 1000, 30},
        {"not a number", QStringLiteral("[自动滚动]\r\nScrollTime=fast\r\nPageTime=\r\n"), 134, 11, 1000, 10},
        {"size decides over height", QStringLiteral("[字体]\r\nSize=12\r\nHeight=-14\r\n"), 134, 12, 1000, 10},
        {"height alone", QStringLiteral("[字体]\r\nHeight=-32\r\n"), 134, 11, 1000, 10},
        {"character set low byte", QStringLiteral("[字体]\r\nCharset=390\r\n"), 134, 11, 1000, 10},
        {"negative character set", QStringLiteral("[字体]\r\nCharset=-1\r\n"), 255, 11, 1000, 10},
        {"no range check", QStringLiteral("[自动滚动]\r\nScrollTime=-5\r\nPageTime=0\r\n"), 134, 11, -5, 0},
        {"font size 0", QStringLiteral("[字体]\r\nSize=0\r\n"), 134, 0, 1000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir app;
        app.write("Config.ini", Ansi(c.file));
        TConfig config;
        config.LoadConfig();
        EXPECT_EQ(config.FFont.Charset(), c.charset);
        EXPECT_EQ(config.FFont.Size(), c.size);
        EXPECT_EQ(config.FScrollTime, c.scrollTime);
        EXPECT_EQ(config.FPageTime, c.pageTime);
        config.SaveConfig();
        // Size is written back exactly as it was read, even 0.
        EXPECT_TRUE(app.read("Config.ini").contains("Size=" + QByteArray::number(c.size) + "\r\n"))
            << "saved as it was read";
    }
}

TEST(Config, SavesTheFontAsItIsNow)
{
    TempAppDir app;
    // Height=-14 is not kept: with Size 12 the saved Height becomes -16, since 12 points is 16
    // pixels. Name, Charset and Color follow after the keys that were already there.
    app.write("Config.ini", Ansi(QStringLiteral("[字体]\r\nHeight=-14\r\nSize=12\r\nName=\r\n")));
    TConfig config;
    config.LoadConfig();
    EXPECT_EQ(config.FFont.Name(), QString()) << "an empty face name is kept, not defaulted";
    config.FFont.SetName(QStringLiteral("黑体"));
    config.FFont.SetColor(0x0000FF);
    config.FBackColor = 0xC0DCC0;
    config.SaveConfig();
    EXPECT_EQ(app.read("Config.ini"),
              Ansi(QStringLiteral("[字体]\r\nHeight=-16\r\nSize=12\r\nName=黑体\r\nCharset=134\r\nColor=255\r\n\r\n"
                                  "[背景]\r\nColor=12639424\r\n\r\n"
                                  "[自动滚动]\r\nScrollTime=1000\r\nPageTime=10\r\n\r\n")));
}

// Whatever a hand-edited file says, the font is drawn at a size a screen
// can show, and the size goes back to the file as it was read.
TEST(Config, ExtremeFontSizesAreDrawnSanelyAndKeptAsRead)
{
    const struct {
        const char* height;
        const char* size;
        int keptSize;
    } cases[] = {
        {"-14", "-2147483648", -2147483647 - 1},
        {"-14", "2147483647", 2147483647},
        {"-2147483648", "0", 0},
        {"2147483647", "-5", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempAppDir app;
        // The section name is written as raw bytes, and the numbers reach the parser exactly as
        // given.
        app.write("Config.ini", QByteArray("[\xD7\xD6\xCC\xE5]\r\nHeight=") + c.height + "\r\nSize=" + c.size + "\r\n");
        TConfig config;
        config.LoadConfig();
        EXPECT_EQ(config.FFont.Size(), c.keptSize);
        // Whatever the stored size, the QFont that is drawn stays between 1 and 400 points.
        EXPECT_GE(config.FFont.Font().pointSize(), 1);
        EXPECT_LE(config.FFont.Font().pointSize(), 400);
        config.SaveConfig();
        EXPECT_TRUE(app.read("Config.ini").contains(QByteArray("Size=") + c.size));
    }
}

TEST(Config, SharedFileIsReadOnceAndDroppedUnwritten)
{
    TempAppDir app;
    app.write("Config.ini", Ansi(QStringLiteral("[自动滚动]\r\nPageTime=5\r\n")));
    {
        TFileHistory history;
        // Changed after the history object has already read the file, so the config object created
        // next reuses that earlier copy.
        app.write("Config.ini", Ansi(QStringLiteral("[自动滚动]\r\nPageTime=6\r\n")));
        TConfig config;
        config.LoadConfig();
        EXPECT_EQ(config.FPageTime, 5) << "the second object shares the copy the first one read";
        config.FPageTime = 99;
        history.Add(QStringLiteral("/a.txt"));
        // WriteConfig changes only the shared copy, and no object saves, so the file stays as it
        // was last written.
        config.WriteConfig();
        history.WriteConfig();
    }
    EXPECT_EQ(app.read("Config.ini"), Ansi(QStringLiteral("[自动滚动]\r\nPageTime=6\r\n")))
        << "the last object leaves without writing";

    // With every object gone, the copy has been dropped and this new object reads the file again.
    TConfig again;
    again.LoadConfig();
    EXPECT_EQ(again.FPageTime, 6) << "a new first object reads the file anew";
}

TEST(Config, SaveReportsAFileThatCannotBeWritten)
{
    TempAppDir app;
    // A folder named Config.ini makes the write fail. SaveConfig throws std::runtime_error, keeps
    // the field's value and leaves the folder in place.
    QDir(app.path()).mkdir("Config.ini");
    TConfig config;
    config.LoadConfig();
    config.FScrollTime = 250;
    EXPECT_THROW(config.SaveConfig(), std::runtime_error);
    EXPECT_EQ(config.FScrollTime, 250);
    EXPECT_TRUE(QFileInfo(app.file("Config.ini")).isDir());
}

TEST(FileHistory, KeepsTheLastTwentyInOrderWithDuplicates)
{
    TempAppDir app;
    QStringList expected;
    {
        TFileHistory history;
        history.LoadConfig();
        // After 21 adds file 0 is gone. Adding file 20 again keeps both copies and pushes out file
        // 1, so the list runs 2 to 20 and then 20 again: twenty entries.
        for (int i = 0; i < 21; ++i) {
            history.Add(HistoryFile(i));
            history.SaveConfig();
        }
        history.Add(HistoryFile(20));
        history.SaveConfig();
        for (int i = 2; i <= 20; ++i) {
            expected << HistoryFile(i);
        }
        expected << HistoryFile(20);
        EXPECT_EQ(history.GetList(), expected) << "oldest dropped, newest last, twice if opened twice";
    }
    TFileHistory reloaded;
    reloaded.LoadConfig();
    EXPECT_EQ(reloaded.GetList(), expected);
}

TEST(FileHistory, ReadsKeysZeroToNineteenAndLeavesHigherKeys)
{
    TempAppDir app;
    QString file = QStringLiteral("[文件列表]\r\n");
    // Keys 0 to 19 are loaded. Keys 20 to 25 are left in the file untouched and are written back
    // after the twenty.
    for (int i = 0; i <= 25; ++i) {
        file += QStringLiteral("文件%1=%2\r\n").arg(i).arg(HistoryFile(i));
    }
    app.write("Config.ini", Ansi(file));
    TFileHistory history;
    history.LoadConfig();
    ASSERT_EQ(history.GetList().size(), 20);
    EXPECT_EQ(history.GetList().first(), HistoryFile(0));
    EXPECT_EQ(history.GetList().last(), HistoryFile(19));

    history.Add(QStringLiteral("/new.txt"));
    history.SaveConfig();
    QString expected = QStringLiteral("[文件列表]\r\n");
    // The new path pushes out file 0, the others move down one key, and the new path takes key 19.
    for (int i = 0; i < 19; ++i) {
        expected += QStringLiteral("文件%1=%2\r\n").arg(i).arg(HistoryFile(i + 1));
    }
    expected += QStringLiteral("文件19=/new.txt\r\n");
    for (int i = 20; i <= 25; ++i) {
        expected += QStringLiteral("文件%1=%2\r\n").arg(i).arg(HistoryFile(i));
    }
    EXPECT_EQ(app.read("Config.ini"), Ansi(expected + "\r\n"));
}

TEST(FileHistory, EmptyKeyIsSkippedAndRenumberedOnWrite)
{
    TempAppDir app;
    // The empty key 1 is skipped on load, and on save the remaining paths are numbered from 0 with
    // no gap.
    app.write("Config.ini", Ansi(QStringLiteral("[文件列表]\r\n文件0=/a.txt\r\n文件1=\r\n文件2=/b.txt\r\n")));
    TFileHistory history;
    history.LoadConfig();
    EXPECT_EQ(history.GetList(), QStringList({"/a.txt", "/b.txt"}));
    history.Add(QStringLiteral("/c.txt"));
    history.SaveConfig();
    EXPECT_EQ(app.read("Config.ini"),
              Ansi(QStringLiteral("[文件列表]\r\n文件0=/a.txt\r\n文件1=/b.txt\r\n文件2=/c.txt\r\n\r\n")));
}
