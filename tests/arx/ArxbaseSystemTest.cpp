/*
 * Covers three system helpers. RegComServer is tested against a registration fixture library that
 * counts calls to its entries, and GetProcessID on finding running programs by executable file
 * name. The autostart entries are written by SetOnBootRun and read by GetOnBootRun. AutostartTest
 * points XDG_CONFIG_HOME at a temporary folder for each test and restores it afterwards, so
 * entries land only there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

#include "arx/Arxbase.h"
#include "arx/Arxclasses.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(RegComServer, CallsTheEntryTheRequestNames)
{
    // READER_REGISTRATION_FIXTURE is a path supplied by the build.
    const QString library = QStringLiteral(READER_REGISTRATION_FIXTURE);
    // Our own handle keeps the library, and so its counters, loaded between
    // the calls.
    arx::TDll fixture(library);
    ASSERT_NE(fixture.Handle, nullptr);
    // The counters are int variables exported by the fixture, read through this handle at the
    // library's own storage.
    auto* registered = static_cast<int*>(fixture.GetProcAddress("RegisterCalls"));
    auto* unregistered = static_cast<int*>(fixture.GetProcAddress("UnregisterCalls"));
    ASSERT_TRUE(registered && unregistered);

    // Registering calls only the register entry and leaves the other counter at 0.
    EXPECT_TRUE(arx::RegComServer(library, true));
    EXPECT_EQ(*registered, 1);
    EXPECT_EQ(*unregistered, 0);
    EXPECT_TRUE(arx::RegComServer(library, false)) << "its failing result is not looked at";
    EXPECT_EQ(*registered, 1);
    EXPECT_EQ(*unregistered, 1);

    for (bool reg : {true, false}) {
        // Each failure case is tried in both directions.
        EXPECT_FALSE(arx::RegComServer(QStringLiteral("libc.so.6"), reg)) << "loads, but has no such entry";
        EXPECT_FALSE(arx::RegComServer(QStringLiteral("/no/such/library.so"), reg));
        EXPECT_FALSE(arx::RegComServer(QString(), reg));
    }
}

QString BaseNameOfProcess(quint32 pid)
{
    // Returns the file name of the target of the process's /proc exe link. It is empty when the
    // link cannot be read, as after the process has ended.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
}

TEST(GetProcessID, FindsARunningProgramByItsFileName)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const quint32 found = arx::GetProcessID(self);
    ASSERT_NE(found, 0u);
    // Parallel test runs may have started the same program earlier; the
    // lowest process id of that name wins.
    if (found != static_cast<quint32>(getpid())) {
        // Any other match must have a lower pid and, if it is still running, the same file name.
        EXPECT_LT(found, static_cast<quint32>(getpid()));
        const QString name = BaseNameOfProcess(found);
        EXPECT_TRUE(name.isEmpty() || name == self) << name.toStdString() << " (empty: it ended meanwhile)";
    }
    // Upper-cased, unknown and empty names all find nothing and give 0.
    EXPECT_EQ(arx::GetProcessID(self.toUpper()), 0u) << "names are case-sensitive";
    EXPECT_EQ(arx::GetProcessID(QStringLiteral("no-such-program-4711")), 0u);
    EXPECT_EQ(arx::GetProcessID(QString()), 0u);
}

// Points the desktop's configuration folder at a temporary one while it
// lives.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        hadPrevious = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        previous = qgetenv("XDG_CONFIG_HOME");
        // QFile::encodeName turns the path into the local 8-bit form that environment variables
        // take.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void TearDown() override
    {
        if (hadPrevious) {
            qputenv("XDG_CONFIG_HOME", previous);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    QString Entry(const QString& name) const { return config.path() + "/autostart/" + name + ".desktop"; }

    QTemporaryDir config;
    bool hadPrevious = false;
    QByteArray previous;
};

TEST_F(AutostartTest, RoundTripAndRemoval)
{
    const QString command = QStringLiteral("/opt/墨舟/reader --tray \"C:\\Books\"");
    EXPECT_FALSE(arx::GetOnBootRun("reader", command)) << "nothing there yet";
    arx::SetOnBootRun("reader", command, true);
    // The autostart folder under the redirected configuration folder did not exist before this
    // call.
    ASSERT_TRUE(QFileInfo::exists(Entry("reader"))) << "the folder is created on demand";

    QFile file(Entry("reader"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Exec carries the command with each backslash doubled, since desktop entry values escape
    // backslashes. The other lines are fixed except for Name.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=reader\n"
                             "Exec=/opt/墨舟/reader --tray \"C:\\\\Books\"\nX-GNOME-Autostart-enabled=true\n"));
    file.close();

    // The stored Exec is compared with the command exactly, so a change of case or a trailing
    // blank makes the result false, as does a different entry name.
    EXPECT_TRUE(arx::GetOnBootRun("reader", command));
    EXPECT_FALSE(arx::GetOnBootRun("reader", command.toUpper())) << "case-sensitive";
    EXPECT_FALSE(arx::GetOnBootRun("reader", command + " ")) << "exact";
    EXPECT_FALSE(arx::GetOnBootRun("other", command));

    // Disabling deletes the file, and doing it again when there is no file must be harmless.
    arx::SetOnBootRun("reader", command, false);
    EXPECT_FALSE(QFileInfo::exists(Entry("reader")));
    EXPECT_FALSE(arx::GetOnBootRun("reader", command));
    arx::SetOnBootRun("reader", command, false);
}

TEST_F(AutostartTest, ValuesThatNeedEscapingComeBackUnchanged)
{
    for (const QString& value : {QStringLiteral("  two leading blanks"), QStringLiteral("tab\there"),
                                 QStringLiteral("line\nbreak\r\n"), QStringLiteral("back\\slash\\"),
                                 QStringLiteral("\\s is no blank"), QString()}) {
        // Each value, the empty string included, is written escaped and must read back unchanged.
        arx::SetOnBootRun("odd", value, true);
        EXPECT_TRUE(arx::GetOnBootRun("odd", value)) << value.toStdString();
    }
    // A name with a line break must not slip an extra key into the entry.
    arx::SetOnBootRun("x\nExec=evil", "good", true);
    // Reading back under the same name, line break included, must still find the command.
    EXPECT_TRUE(arx::GetOnBootRun("x\nExec=evil", "good"));
}

TEST_F(AutostartTest, NamesThatAreNoPlainFileNameAreIgnored)
{
    const QString outside = config.path() + "/escaped.desktop";
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escaped"),
                                QStringLiteral("a/b")}) {
        arx::SetOnBootRun(name, "cmd", true);
        // Empty, dot, dot-dot and names containing a slash make both calls do nothing, so nothing
        // is written beside or outside the autostart folder.
        EXPECT_FALSE(arx::GetOnBootRun(name, "cmd")) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Listing a folder that does not exist also gives an empty list, so this check holds even when
    // nothing created the folder.
    const QStringList written = QDir(config.path() + "/autostart").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
}

} // namespace
