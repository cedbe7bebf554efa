/*
 * Checks that the password store keeps a password in memory when no bus can be reached. When a
 * gnome-keyring daemon runs on a private bus, it checks that the store keeps the password there,
 * where a second store object reads it back.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>

#include "sync/PasswordStore.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StopProcess.h"
#include "tests/support/WaitFor.h"

namespace {

void Wait(TPasswordStore& store, const char* signal)
{
    QSignalSpy spy(&store, signal);
    // An ASSERT here ends only Wait, not the calling test; the 20 s limit allows for a slow
    // keyring.
    ASSERT_TRUE(WaitFor([&] { return !spy.isEmpty(); }, 20'000));
}

} // namespace

// With no session bus nobody keeps the password: it stays in memory, and
// the store says so.
TEST(PasswordStore, WithoutAKeyringThePasswordLastsTheSession)
{
    const ScopedEnv bus = ScopedEnv::NoSessionBus();
    TPasswordStore store(QStringLiteral("mozhou-reader-test"));
    store.Save(QStringLiteral("reader"), QStringLiteral("密码"));
    Wait(store, SIGNAL(Saved()));
    EXPECT_FALSE(store.Kept());
    EXPECT_EQ(store.Password(), QStringLiteral("密码"));
}

// A real Secret Service (gnome-keyring) on a bus of the test's own.
TEST(PasswordStore, TheKeyringKeepsThePasswordForTheNextStart)
{
    QTemporaryDir home;
    const TPrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << bus.Error().toStdString();
    // The keyring's environment is copied after this line, so the daemon and the store both use
    // the private bus.
    const ScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    // Because keyring is declared after home, bus and busAddress, it is destroyed first when an
    // ASSERT ends the test early.
    QProcess keyring;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    keyring.setProcessEnvironment(environment);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {"--foreground", "--unlock", "--components=secrets", "--control-directory=" + home.path()});
    ASSERT_TRUE(keyring.waitForStarted(5000)) << "gnome-keyring-daemon (scripts/install-deps.sh installs it)";
    // With --unlock, the daemon reads the keyring password from standard input; closing the
    // channel ends that input.
    keyring.write("test\n");
    keyring.closeWriteChannel();
    {
        TPasswordStore store(QStringLiteral("mozhou-reader-test"));
        // The daemon takes its name on the bus a moment after it starts.
        for (int attempt = 0; attempt < 20; ++attempt) {
            store.Save(QStringLiteral("reader"), QStringLiteral("密码 1"));
            Wait(store, SIGNAL(Saved()));
            if (store.Kept()) {
                break;
            }
            QThread::msleep(250);
        }
        EXPECT_TRUE(store.Kept()) << keyring.readAllStandardError().toStdString()
                                  << keyring.readAllStandardOutput().toStdString();
    }
    // The first store no longer exists at this point, so this one can only find the password in
    // the keyring.
    TPasswordStore later(QStringLiteral("mozhou-reader-test"));
    later.Load(QStringLiteral("reader"));
    Wait(later, SIGNAL(Loaded()));
    EXPECT_TRUE(later.Kept());
    EXPECT_EQ(later.Password(), QStringLiteral("密码 1"));
    StopProcess(keyring);
}
