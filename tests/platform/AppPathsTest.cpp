#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/AppPaths.h"
#include "tests/support/TempAppDir.h"

namespace {

struct ProbeGuard {
    ~ProbeGuard()
    {
        platform::setWritableProbe({});
        platform::setUserDataDirectoryOverride({});
    }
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
