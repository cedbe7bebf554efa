/*
 * Exercises the arx file helpers inside a temporary application folder from TempAppDir. Covered
 * are the appended debug log, XML skeleton files, listing by mask and attributes, whole or partial
 * file loading, and the once-a-day marker behind PopupAdForm. Text these helpers write is expected
 * in code page 936, so the tests compare raw bytes or decode them through platform::decodeAnsi.
 * Dates are compared in the system locale's short format, computed as in Today.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <climits>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

#include "arx/Arxbase.h"
#include "platform/CodePage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempAppDir.h"

namespace {

QString Today()
{
    // This is the locale and format that the log's date and the PopupAdForm marker are checked
    // against.
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

TEST(WriteLog, AppendsRecordsInCodePage936)
{
    TempAppDir app;
    arx::WriteLog(QStringLiteral("main"), QStringLiteral("第一条"));
    arx::WriteLog(QStringLiteral("书签"), QStringLiteral("second"));

    const QByteArray log = app.read("debug_log.txt");
    // Raw bytes are searched, so the message and the sender must be written in code page 936
    // rather than UTF-8.
    EXPECT_TRUE(log.contains("\r\nmessage: \xB5\xDA\xD2\xBB\xCC\xF5\r\n")) << "第一条 in code page 936";
    EXPECT_TRUE(log.contains("\r\nfrom: \xCA\xE9\xC7\xA9\r\n")) << "书签 in code page 936";
    // Each record starts with an empty CRLF line, followed by the time line (date, a space, time),
    // then the from and message lines, each ended by CRLF. The anchors allow nothing else in the
    // file.
    const QRegularExpression twoRecords(QStringLiteral("^\r\ntime: [^\r\n]+ [^\r\n]+\r\nfrom: main\r\nmessage: 第一条\r\n"
                                                       "\r\ntime: [^\r\n]+ [^\r\n]+\r\nfrom: 书签\r\nmessage: second\r\n$"));
    EXPECT_TRUE(twoRecords.match(platform::decodeAnsi(log)).hasMatch()) << log.toStdString();
    // The date part of the time line must be today's date in the locale's short format.
    EXPECT_TRUE(log.contains("\r\ntime: " + platform::encodeAnsi(Today()) + ' '));
}

TEST(WriteLog, KeepsAnExistingLogAndIsSilentWhenItCannotWrite)
{
    TempAppDir app;
    app.write("debug_log.txt", "earlier\r\n");
    arx::WriteLog("a", "b");
    const QByteArray log = app.read("debug_log.txt");
    // Earlier content stays, and the new record follows it directly, with its leading CRLF giving
    // the empty line.
    EXPECT_TRUE(log.startsWith("earlier\r\n\r\ntime: ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\nfrom: a\r\nmessage: b\r\n"));

    TempAppDir blocked;
    // A folder in place of the log file makes opening the log fail, and WriteLog must swallow that
    // rather than throw.
    ASSERT_TRUE(QDir().mkdir(blocked.file("debug_log.txt")));
    EXPECT_NO_THROW(arx::WriteLog("a", "b"));
}

TEST(CreateXmlFile, ThreeCrLfLinesInCodePage936)
{
    TempAppDir app;
    app.write("书签.xml", "old content that is longer than the new one");
    arx::CreateXmlFile(app.file("书签.xml"), QStringLiteral("书签"), "GB2312");
    // The old, longer content is gone entirely, so the file is truncated. The root element's name
    // is written in code page 936.
    EXPECT_EQ(app.read("书签.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n"
                                               "<\xCA\xE9\xC7\xA9>\r\n</\xCA\xE9\xC7\xA9>\r\n"));
    // A missing parent folder is not created; the call throws std::runtime_error instead.
    EXPECT_THROW(arx::CreateXmlFile(app.file("missing/folder.xml"), "r", "UTF-8"), std::runtime_error);
}

// A folder with one entry of each kind the attribute filter tells apart.
class GetFileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "B.TXT", "notes.md", "readme", ".hidden.txt"}) {
            app.write(name, "x");
        }
        ASSERT_TRUE(QDir(app.path()).mkdir("sub"));
        ASSERT_TRUE(QDir(app.path()).mkdir(".cache"));
        // mkfifo makes a named pipe, an entry that is neither a regular file nor a folder. The
        // listing counts it only under faSysFile or faAnyFile.
        ASSERT_EQ(mkfifo(QFile::encodeName(app.file("pipe.txt")).constData(), 0600), 0);
    }

    QStringList Names(const QString& mask, int attributes)
    {
        QStringList list;
        arx::GetFileList(&list, app.path() + mask, attributes);
        // Paths come back in full. The folder prefix is checked and stripped, and the list is
        // sorted, so the cases compare names whatever the listing order.
        for (QString& path : list) {
            EXPECT_TRUE(path.startsWith(app.path())) << path.toStdString();
            path.remove(0, app.path().size());
        }
        list.sort();
        return list;
    }

    TempAppDir app;
};

TEST_F(GetFileListTest, MatchesMaskAndAttributes)
{
    const struct {
        const char* mask;
        int attributes;
        QStringList names;
    } cases[] = {
        {"*.txt", 0, {"B.TXT", "a.txt"}},
        {"*.TXT", arx::faReadOnly | arx::faArchive, {"B.TXT", "a.txt"}},
        {"*.txt", arx::faHidden, {".hidden.txt", "B.TXT", "a.txt"}},
        {"*.txt", arx::faSysFile, {"B.TXT", "a.txt", "pipe.txt"}},
        {"?.txt", 0, {"B.TXT", "a.txt"}},
        {"a*", 0, {"a.txt"}},
        {"readme.*", 0, {"readme"}},
        {"*.*", 0, {"B.TXT", "a.txt", "notes.md", "readme"}},
        {"*", arx::faDirectory, {".", "..", "B.TXT", "a.txt", "notes.md", "readme", "sub"}},
        {"*", arx::faAnyFile, {".", "..", ".cache", ".hidden.txt", "B.TXT", "a.txt", "notes.md", "pipe.txt", "readme", "sub"}},
        {".c*", arx::faDirectory, {}},
        {"sub", 0, {}},
        {"nothing*", arx::faAnyFile, {}},
        {"", arx::faAnyFile, {}},
    };
    // Masks match regardless of case: "readme.*" matches a name with no dot, and "*.*" matches
    // every name. faReadOnly and faArchive add nothing here. Dot names show only with faHidden or
    // faAnyFile, and folders only with faDirectory, which also yields "." and "..". A hidden
    // folder such as .cache needs more than faDirectory.
    for (const auto& c : cases) {
        EXPECT_EQ(Names(c.mask, c.attributes), c.names) << c.mask << " attributes " << c.attributes;
    }
}

TEST_F(GetFileListTest, AppendsToTheListAndSkipsMissingFolders)
{
    QStringList list{"kept"};
    arx::GetFileList(&list, app.path() + "*.md", 0);
    // Results are appended after the entries already in the list; they do not replace them.
    EXPECT_EQ(list, QStringList({"kept", app.path() + "notes.md"}));
    arx::GetFileList(&list, app.path() + "missing/*.*", arx::faAnyFile);
    EXPECT_EQ(list.size(), 2);
    // A null list must be tolerated; the call only has to return.
    arx::GetFileList(nullptr, app.path() + "*.*", 0);
}

TEST(LoadFileToBuf, MissingFileLeavesTheBufferAlone)
{
    TempAppDir app;
    char sentinel = 0;
    char* buffer = &sentinel;
    // A missing file, even one in a missing folder, returns 0 and leaves the buffer pointer
    // untouched, so the caller has nothing to free.
    EXPECT_EQ(arx::LoadFileToBuf(app.file("missing.txt"), buffer, -1), 0);
    EXPECT_EQ(arx::LoadFileToBuf(app.file("missing/deeper.txt"), buffer, 10), 0);
    EXPECT_EQ(buffer, &sentinel);
}

TEST(LoadFileToBuf, ReadsTheWholeFileOrTheRequestedSize)
{
    TempAppDir app;
    app.write("book.txt", "0123456789");
    app.write("empty.txt", {});
    const struct {
        const char* file;
        int size;
        QByteArray bytes;
    } cases[] = {
        {"book.txt", -1, "0123456789"},
        {"book.txt", 4, "0123"},
        {"book.txt", 20, "0123456789"},
        {"book.txt", 0, ""},
        {"empty.txt", -1, ""},
    };
    for (const auto& c : cases) {
        char* raw = nullptr;
        // A size of -1 reads the whole file, a larger size is cut to the file's length, and 0
        // reads nothing. Even then a buffer is allocated, and the caller frees it with delete[].
        const int read = arx::LoadFileToBuf(app.file(c.file), raw, c.size);
        const std::unique_ptr<char[]> buffer(raw);
        ASSERT_NE(raw, nullptr) << "a file that exists always gets a buffer";
        EXPECT_EQ(QByteArray(raw, read), c.bytes) << c.file << " size " << c.size;
    }
}

TEST(LoadFileToBuf, WhatIsNoReadableRegularFileGivesMinusOne)
{
    TempAppDir app;
    ASSERT_TRUE(QDir(app.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(QFile::encodeName(app.file("pipe")).constData(), 0600), 0);
    // A fifo without a writer is never waited for: the call returns at all.
    for (const char* name : {"folder", "pipe"}) {
        for (int size : {-1, 16}) {
            char* raw = nullptr;
            // Folders and fifos give -1, and any buffer that was allocated anyway is still freed.
            EXPECT_EQ(arx::LoadFileToBuf(app.file(name), raw, size), -1) << name;
            delete[] raw;
        }
    }
}

TEST(LoadFileToBuf, AFileBeyondTheIntRangeIsNotLoadedWhole)
{
    TempAppDir app;
    QFile big(app.file("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sparse: no disk space is used.
    ASSERT_TRUE(big.resize(qint64(INT_MAX) + 10));
    big.close();

    char* raw = nullptr;
    // A length past INT_MAX cannot be returned as an int, so the whole-file request gives -1,
    // while an explicit size of 8 still reads 8 bytes.
    EXPECT_EQ(arx::LoadFileToBuf(big.fileName(), raw, -1), -1);
    delete[] raw;
    raw = nullptr;
    EXPECT_EQ(arx::LoadFileToBuf(big.fileName(), raw, 8), 8) << "a stated size still reads its start";
    delete[] raw;
}

class PopupAdFormTest : public ::testing::Test {
protected:
    QString Marker() const
    {
        // The marker sits in the application folder and is named after the running executable with
        // "_ad.cfg" appended.
        return app.file(QFileInfo(QCoreApplication::applicationFilePath()).fileName() + "_ad.cfg");
    }

    TempAppDir app;
};

TEST_F(PopupAdFormTest, DueOncePerDay)
{
    // With no marker the form is due, and the call writes today's date plus CRLF, in code page
    // 936, as the whole marker.
    EXPECT_TRUE(arx::PopupAdForm()) << "no marker yet";
    const QByteArray todayLine = platform::encodeAnsi(Today() + "\r\n");
    QFile marker(Marker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), todayLine);
    marker.close();
    EXPECT_FALSE(arx::PopupAdForm()) << "second call of the day";

    const QString yesterday = QLocale::system().toString(QDate::currentDate().addDays(-1), QLocale::ShortFormat);
    // An empty marker, yesterday's date and a bare CRLF all count as not yet shown today, and each
    // is rewritten to today's line.
    for (const QByteArray& content : {QByteArray(), platform::encodeAnsi(yesterday + "\r\n"), QByteArray("\r\n")}) {
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write(content);
        marker.close();
        EXPECT_TRUE(arx::PopupAdForm()) << content.toStdString();
        ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
        EXPECT_EQ(marker.readAll(), todayLine);
        marker.close();
    }
}

TEST_F(PopupAdFormTest, AMarkerThatCannotBeReadIsAnError)
{
    // A folder at the marker path cannot be read. The result is a std::runtime_error whose message
    // names the marker file.
    ASSERT_TRUE(QDir().mkdir(Marker()));
    try {
        arx::PopupAdForm();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QFileInfo(Marker()).fileName())) << error.what();
    }
}

} // namespace
