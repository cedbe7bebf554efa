#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/AppPaths.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempAppDir.h"

namespace {

struct ProbeGuard {
    ~ProbeGuard()
    {
        platform::setWritableProbe({});
        platform::setUserDataDirectoryOverride({});
        platform::setCarriedDataFiles({});
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A program directory that cannot be written, a user directory below a
// temporary home, and the program's three data files carried.
struct ReadOnlyProgram {
    ReadOnlyProgram()
    {
        platform::setUserDataDirectoryOverride(userDir);
        platform::setWritableProbe([](const QString&) { return false; });
        platform::setCarriedDataFiles(
            {QStringLiteral("Config.ini"), QStringLiteral("Bookmark.xml"), QStringLiteral("Reading.ini")});
    }

    TempAppDir app;
    QTemporaryDir home;
    ProbeGuard guard;
    const QString userDir = home.path() + "/reader/";
};

} // namespace

TEST(AppPaths, DataFilesLiveBesideTheProgramWhenItsDirectoryIsWritable)
{
    TempAppDir app;
    ProbeGuard guard;
    platform::setWritableProbe([](const QString&) { return true; });
    EXPECT_EQ(platform::dataDirectory(), app.path());
    EXPECT_TRUE(platform::executableDirectory().endsWith('/'));
}

TEST(AppPaths, DataFilesMoveToTheUserDirectoryWhenTheProgramDirectoryIsReadOnly)
{
    TempAppDir app;
    QTemporaryDir home;
    ProbeGuard guard;
    const QString userDir = home.path() + "/nested/reader/";
    platform::setUserDataDirectoryOverride(userDir);
    QString probed;
    int probes = 0;
    platform::setWritableProbe([&](const QString& dir) {
        probed = dir;
        return ++probes > 1; // writable from the second question on
    });
    EXPECT_EQ(platform::dataDirectory(), userDir);
    EXPECT_EQ(platform::dataDirectory(), userDir) << "one answer for the whole run";
    EXPECT_EQ(probed, app.path());
    EXPECT_TRUE(QFileInfo(userDir).isDir()) << "created on demand";
    EXPECT_EQ(platform::executableDirectory(), app.path()) << "the program's own path stays";
}

TEST(AppPaths, RealProbeAcceptsAWritableDirectory)
{
    TempAppDir app;
    EXPECT_EQ(platform::dataDirectory(), app.path());
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "probe leaves no file";
}

// Settings a user kept beside an unpacked copy move with the data to the
// user's directory the first time that directory is used; what is already
// there is the user's and stays.
TEST(AppPaths, CarriedDataFilesBesideTheProgramAreCopiedWhereMissing)
{
    ReadOnlyProgram program;
    program.app.write("Config.ini", "[Font]\r\nSize=12\r\n");
    program.app.write("Bookmark.xml", "<beside/>");
    program.app.write("Other.ini", "not carried");
    ASSERT_TRUE(QDir().mkpath(program.userDir));
    writeFile(program.userDir + "Bookmark.xml", "<mine/>");

    EXPECT_EQ(platform::dataDirectory(), program.userDir);
    EXPECT_EQ(readFile(program.userDir + "Config.ini"), "[Font]\r\nSize=12\r\n");
    EXPECT_EQ(readFile(program.userDir + "Bookmark.xml"), "<mine/>");
    EXPECT_EQ(entries(program.userDir), QStringList({"Bookmark.xml", "Config.ini"}))
        << "nothing that is not beside the program, nothing not carried, no temporary file";

    // From now on the user's copy is the one in use.
    writeFile(program.userDir + "Config.ini", "changed");
    program.app.write("Config.ini", "changed beside the program too");
    EXPECT_EQ(platform::dataDirectory(), program.userDir);
    EXPECT_EQ(readFile(program.userDir + "Config.ini"), "changed");
}

// A copy that fails half-way (a full disk) leaves nothing behind, so the
// next start copies the whole file instead of trusting a cut one.
TEST(AppPaths, AFailedCopyLeavesNoPartialFile)
{
    ReadOnlyProgram program;
    const QByteArray bookmarks = "<bookmarks>" + QByteArray(64 * 1024, 'x') + "</bookmarks>";
    program.app.write("Bookmark.xml", bookmarks);
    {
        FileSizeLimit full(4096);
        EXPECT_EQ(platform::dataDirectory(), program.userDir);
    }
    EXPECT_TRUE(entries(program.userDir).isEmpty()) << entries(program.userDir).join(' ').toStdString();

    EXPECT_EQ(platform::dataDirectory(), program.userDir);
    EXPECT_EQ(readFile(program.userDir + "Bookmark.xml"), bookmarks);
}

// An installed program keeps its data in the user's directory even where it
// could write its own (root can write /usr/local/bin); a program that only
// sits in some bin directory, or beside some menu entry, is not installed.
TEST(AppPaths, AnInstalledProgramKeepsItsDataInTheUserDirectory)
{
    TempAppDir app;
    QTemporaryDir home;
    ProbeGuard guard;
    const QString userDir = home.path() + "/reader/";
    platform::setUserDataDirectoryOverride(userDir);
    platform::setCarriedDataFiles({QStringLiteral("Config.ini")});
    struct Case {
        const char* exeDir;
        const char* menuEntry; // relative to the temporary folder, or null
        bool installed;
    };
    const Case cases[] = {
        {"usr/local/bin", "usr/local/share/applications/mozhou-reader.desktop", true},
        {"plain/bin", nullptr, false},
        {"opt/reader", "opt/share/applications/mozhou-reader.desktop", false},
        {"other/bin", "other/share/applications/another-reader.desktop", false},
        {"x/binaries", "x/share/applications/mozhou-reader.desktop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeDir);
        const QString exeDir = app.path() + c.exeDir + '/';
        ASSERT_TRUE(QDir().mkpath(exeDir));
        writeFile(exeDir + "Config.ini", c.exeDir);
        if (c.menuEntry) {
            const QString entry = app.path() + c.menuEntry;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
            writeFile(entry, "[Desktop Entry]\n");
        }
        QFile::remove(userDir + "Config.ini");
        platform::setExecutableDirectoryOverride(exeDir);
        platform::setWritableProbe({}); // the real probe: every folder here is writable
        EXPECT_EQ(platform::dataDirectory(), c.installed ? userDir : exeDir);
        EXPECT_EQ(QFileInfo::exists(userDir + "Config.ini"), c.installed) << "carried only when installed";
    }
}
