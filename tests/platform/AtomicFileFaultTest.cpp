#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempAppDir.h"

namespace {

QStringList Entries(const TempAppDir& app)
{
    return QDir(app.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

// As if it had been written a minute ago; a link itself, not its target.
void Backdate(const QString& path)
{
    const timespec minuteAgo{::time(nullptr) - 60, 0};
    const timespec times[2] = {minuteAgo, minuteAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

QString SaveErrorOf(const QString& path, const QByteArray& bytes)
{
    try {
        platform::writeFileAtomically(path, bytes);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QByteArray Pattern(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += QByteArray::number(i) + ' ';
    }
    return bytes.left(size);
}

} // namespace

// A save killed half-way leaves QSaveFile's temporary ("Config.ini.AbCdEf")
// behind; the next save of that file clears away what is surely abandoned
// and nothing else.
TEST(AtomicFileLeftovers, TheNextSaveRemovesOnlyAbandonedTemporariesOfThatFile)
{
    TempAppDir app;
    const QString target = app.write("Config.ini", "old");
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"Config.ini.AbCdEf", true, true},
        {"Config.ini.a1B2c3", true, true},
        {"Config.ini.QwErTy", false, false}, // may be another process's, being written
        {"Config.ini.bak", true, false},
        {"Config.ini.AbCdE", true, false},
        {"Config.ini.AbCdEfG", true, false},
        {"Config.ini.Ab-dEf", true, false},
        {"Config.ini.AbCdEf.txt", true, false},
        {"config.ini.AbCdEf", true, false},
        {"Config.iniXAbCdEf", true, false},
        {"Bookmark.xml.AbCdEf", true, false}, // another file's, for its own save
        {"Config.ini.LoCkEd", true, false},   // locked by a save still running
    };
    for (const Case& c : cases) {
        const QString path = app.write(c.name, QByteArray("leftover ") + c.name);
        if (c.old) {
            Backdate(path);
        }
    }
    QDir(app.path()).mkdir("Config.ini.DiRect");
    const QString userFile = app.write("notes.txt", "mine");
    ASSERT_TRUE(QFile::link(userFile, app.file("Config.ini.SyMlnk")));
    for (const char* name : {"Config.ini.DiRect", "Config.ini.SyMlnk", "notes.txt"}) {
        Backdate(app.file(name));
    }

    const int writer = ::open(QFile::encodeName(app.file("Config.ini.LoCkEd")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    platform::writeFileAtomically(target, "new");
    ::close(writer);

    EXPECT_EQ(app.read("Config.ini"), "new");
    QStringList expected{"Config.ini", "Config.ini.DiRect", "Config.ini.SyMlnk", "notes.txt"};
    for (const Case& c : cases) {
        const bool there = QFileInfo::exists(app.file(c.name));
        EXPECT_EQ(there, !c.removed) << c.name;
        if (!c.removed) {
            expected << c.name;
            EXPECT_EQ(app.read(c.name), QByteArray("leftover ") + c.name) << c.name;
        }
    }
    expected.sort();
    EXPECT_EQ(Entries(app), expected);
    EXPECT_EQ(app.read("notes.txt"), "mine");

    // Once its writer is gone, the locked one is a leftover like the others.
    platform::writeFileAtomically(target, "newer");
    EXPECT_FALSE(QFileInfo::exists(app.file("Config.ini.LoCkEd")));
}

// Under a file size limit (as on a full disk) the save fails with the
// system's reason and the old file stays as it was, whatever the size of
// the new one: below QSaveFile's 16 KiB buffer the failure used to surface
// only when committing, which renamed the cut file over the old one.
TEST(AtomicFileFullDisk, FailsWithTheRealReasonAndKeepsTheOldFile)
{
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const int size : {4097, 5000, 10000, 16384, 16385, 40000, 300000}) {
        TempAppDir app;
        const QByteArray old = Pattern(3000);
        const QString path = app.write("Config.ini", old);
        QString error;
        {
            FileSizeLimit full(4096);
            error = SaveErrorOf(path, Pattern(size));
        }
        EXPECT_TRUE(error.contains(QStringLiteral("无法保存文件 %1：").arg(path))) << size << error.toStdString();
        EXPECT_TRUE(error.endsWith(tooLarge)) << size << error.toStdString();
        EXPECT_FALSE(error.contains("Unknown error")) << size;
        const QByteArray after = app.read("Config.ini");
        EXPECT_TRUE(after == old) << size << ": the old file became " << after.size() << " bytes";
        EXPECT_EQ(Entries(app), QStringList{"Config.ini"}) << size;
    }
}
