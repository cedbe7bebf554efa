// Loading a book whose file is not what it seemed, or changes while it loads.

#include <gtest/gtest.h>

#include "arx/Arxtextfile.h"
#include "platform/CodePage.h"
#include "tests/support/BigBook.h"
#include "tests/support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace arx;

namespace {

const TCharEncode kAllEncodings[] = {
    ceANSI, ceUTF8, ceUTF8NoBOM, ceUCS2, ceUCS2BE, ceGB18030, ceBig5, TCharEncode(7), TCharEncode(-1),
};

QByteArray Path(const QString& name)
{
    return QFile::encodeName(name);
}

struct Loaded {
    TFileState state;
    QByteArray bytes; // the text as ANSI: the bytes without their zero padding
};

Loaded LoadOnce(const QString& path)
{
    TArxTextFile file(nullptr);
    const TFileState state = file.Load(path);
    return {state, file.ToANSI(ceANSI)};
}

// Loads on a thread of its own, so a load that hangs fails the test instead
// of hanging the suite: past the watchdog's time the fifo gets a writer,
// which lets an open blocked on it go on. One blocked on a fifo since
// deleted cannot be let go; the test then ends the program, a failure too.
Loaded LoadWatched(const QString& path, const QString& fifo)
{
    auto load = std::async(std::launch::async, LoadOnce, path);
    if (load.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "the load of " << path.toStdString() << " hung";
        const int writer = ::open(Path(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
        if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            std::fputs("a load hung on a fifo\n", stderr);
            std::abort();
        }
    }
    return load.get();
}

// Keeps a state for a while, and a varying while, so the loads meet each
// state and each change at various points of their work.
void Linger(int Microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(Microseconds));
}

class ArxTextFileFaultTest : public ::testing::Test {
protected:
    QString MakeFifo(const QString& name) const
    {
        const QString path = app.file(name);
        EXPECT_EQ(::mkfifo(Path(path).constData(), 0600), 0);
        return path;
    }

    QString MakeLink(const QString& name, const QString& target) const
    {
        const QString path = app.file(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }

    TempAppDir app;
};

} // namespace

// Only a regular file is read. A fifo is not waited on (its open would wait
// for a writer that never comes), a device is not read, and the component
// says what it found. Run through symbolic links too, which open what they
// point to.
TEST_F(ArxTextFileFaultTest, OnlyRegularFilesAreReadAndFifosAreNotWaitedOn)
{
    const QString fifo = MakeFifo("pipe.txt");
    ASSERT_TRUE(QDir(app.path()).mkdir("folder.txt"));
    const QString book = app.write("book.txt", "\xD6\xD0\xCE\xC4");
    const struct {
        const char* name;
        QString path;
        TFileState state;
        QByteArray bytes;
    } cases[] = {
        {"fifo", fifo, TFileState::NotRegular, {}},
        {"link to a fifo", MakeLink("pipe-link.txt", fifo), TFileState::NotRegular, {}},
        {"/dev/null", QStringLiteral("/dev/null"), TFileState::NotRegular, {}},
        {"/dev/zero", QStringLiteral("/dev/zero"), TFileState::NotRegular, {}},
        {"folder", app.file("folder.txt"), TFileState::NotRegular, {}},
        {"link to a folder", MakeLink("folder-link.txt", app.file("folder.txt")), TFileState::NotRegular, {}},
        {"missing", app.file("missing.txt"), TFileState::Missing, {}},
        {"path through a file", book + "/deeper.txt", TFileState::Missing, {}},
        {"dangling link", MakeLink("dangling.txt", app.file("gone.txt")), TFileState::Missing, {}},
        {"regular file", book, TFileState::Regular, "\xD6\xD0\xCE\xC4"},
        {"link to a regular file", MakeLink("book-link.txt", book), TFileState::Regular, "\xD6\xD0\xCE\xC4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = LoadWatched(c.path, fifo);
        EXPECT_EQ(loaded.state, c.state);
        EXPECT_EQ(loaded.bytes, c.bytes);
    }
}

// Files of nothing, of one byte and of zeros only, around the word-wise
// scans' eight bytes and beyond: every encoding detects and converts them
// without reading past the buffer (the sanitizer build watches that). Zeros
// only are padding: an empty text in every encoding.
TEST_F(ArxTextFileFaultTest, TinyAndAllZeroFilesConvertInEveryEncoding)
{
    QList<QByteArray> contents = {{}, "a", QByteArray(1, '\0'), "\x80", "\xFF", "\xEF", "\xFE"};
    const QList<qsizetype> zeroSizes = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 4097, qsizetype(1) << 20};
    for (qsizetype size : zeroSizes) {
        contents.append(QByteArray(size, '\0'));
    }
    TArxTextFile file(nullptr);
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.size() <= 1 ? content.toHex().toStdString() : std::to_string(content.size()) + " zeros");
        const QString path = app.write("tiny.txt", content);
        const bool zerosOnly = content.count('\0') == content.size();
        for (TCharEncode e : kAllEncodings) {
            ASSERT_EQ(file.Load(path), TFileState::Regular);
            const TCharEncode detected = file.GetCharEncode();
            if (content.size() <= 1) {
                EXPECT_EQ(detected, ceANSI) << "one byte names no encoding";
            }
            const QString text = file.ToUCS2(e);
            const QByteArray ansi = file.ToANSI(e);
            if (zerosOnly) {
                EXPECT_TRUE(text.isEmpty()) << e;
                EXPECT_TRUE(ansi.isEmpty()) << e;
            }
            EXPECT_EQ(file.TakeUCS2(e), text) << e;
        }
    }
}

// The size is taken once the file is open and no more is read: a file that
// grows while it loads gives the bytes it had, one that shrinks gives the
// bytes left, and either way every byte is the book's own at its own place,
// never one from elsewhere. A writer thread keeps cutting the book short
// and writing it back, beyond its first length too, while the book is
// loaded again and again. The system may hand a read racing a cut the
// zeros the cut leaves in its last page; those are all it may add.
TEST_F(ArxTextFileFaultTest, BookThatShrinksAndGrowsWhileLoadingGivesItsStart)
{
    QFile sample(QStringLiteral(READER_CORPUS_DIR "/sample.gbk.txt"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray longest = sample.readAll().left(256 << 10);
    const qsizetype first = longest.size() / 2;
    const QString path = app.write("book.txt", longest.left(first));
    const QString expectedText = platform::decodeAnsi(longest);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(Path(path).constData(), O_WRONLY | O_CLOEXEC);
        const qsizetype sizes[] = {first / 4, longest.size(), 1, first, longest.size() - 1, 0};
        qsizetype at = first;
        while (!stop) {
            for (qsizetype size : sizes) {
                // Growing writes the book's own bytes, never a hole of zeros.
                if (size < at) {
                    EXPECT_EQ(::ftruncate(fd, size), 0);
                } else {
                    EXPECT_EQ(::pwrite(fd, longest.constData() + at, size_t(size - at), at), size - at);
                }
                at = size;
            }
        }
        ::close(fd);
    });
    const auto joinWriter = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    TArxTextFile file(nullptr);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_EQ(file.Load(path), TFileState::Regular);
        const QByteArray bytes = file.ToANSI(ceANSI);
        ASSERT_LE(bytes.size(), longest.size());
        const bool zeroed = bytes != longest.left(bytes.size());
        for (qsizetype k = 0; zeroed && k < bytes.size(); ++k) {
            ASSERT_TRUE(bytes[k] == longest[k] || bytes[k] == 0) << "load " << i << ", byte " << k;
        }
        (void)file.GetCharEncode();
        // The last character may be cut in two, and shows as one U+FFFD.
        QString text = file.TakeUCS2(ceANSI);
        if (text.endsWith(QChar::ReplacementCharacter)) {
            text.chop(1);
        }
        ASSERT_TRUE(zeroed || expectedText.startsWith(text)) << "load " << i;
    }
}

// The name is deleted, put back and replaced by a fifo while the book loads
// again and again: each load is the whole book or nothing, says which, and
// none waits on the fifo.
TEST_F(ArxTextFileFaultTest, BookReplacedWhileLoadingIsWholeOrReportedMissing)
{
    const QByteArray content = platform::encodeAnsi(QStringLiteral("第一章　床前明月光\r\n").repeated(2000));
    const QString path = app.file("book.txt");
    const QString staged = app.write("staged.txt", {});
    std::atomic<bool> stop{false};
    std::thread replacer([&] {
        for (int pause = 0; !stop; pause = (pause + 37) % 200) {
            // Renamed into place whole, so a half-written book is never seen.
            app.write("staged.txt", content);
            EXPECT_EQ(::rename(Path(staged).constData(), Path(path).constData()), 0);
            Linger(pause);
            EXPECT_EQ(::unlink(Path(path).constData()), 0);
            Linger(pause);
            EXPECT_EQ(::mkfifo(Path(path).constData(), 0600), 0);
            Linger(pause);
            EXPECT_EQ(::unlink(Path(path).constData()), 0);
        }
    });
    int seen[4] = {};
    for (int i = 0; i < 1500; ++i) {
        const Loaded loaded = LoadWatched(path, path);
        ++seen[int(loaded.state)];
        if (loaded.state == TFileState::Regular) {
            ASSERT_EQ(loaded.bytes, content) << "load " << i;
        } else {
            ASSERT_NE(loaded.state, TFileState::Unreadable) << "load " << i;
            ASSERT_TRUE(loaded.bytes.isEmpty()) << "load " << i;
        }
    }
    stop = true;
    replacer.join();
    RecordProperty("regular", seen[int(TFileState::Regular)]);
    RecordProperty("missing", seen[int(TFileState::Missing)]);
    RecordProperty("notRegular", seen[int(TFileState::NotRegular)]);
}

// A 300 MB book, every byte written: it loads, is detected and decodes
// whole, its first, middle and last copies of the text as written.
TEST_F(ArxTextFileFaultTest, ThreeHundredMegabyteBookLoadsWhole)
{
    const BigBook book(app.file("big.txt"), 300);
    TArxTextFile file(nullptr);
    ASSERT_EQ(file.Load(book.path), TFileState::Regular);
    EXPECT_EQ(file.GetCharEncode(), ceANSI);
    EXPECT_TRUE(book.isTextOf(file.TakeUCS2(ceANSI)));
}
