// Shutdown is only ever pointed at a message bus of the test's own, with a
// stand-in for the login manager on it: the real system bus would power
// the machine off.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>
#include <unistd.h>

#include "arx/Arxbase.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/QtPrinters.h"

namespace {

// This is the path the fake manager returns from GetSessionByPID and the path FakeSession is
// registered at, so the Terminate record can be checked against it.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");

// What the stand-in was asked, shared with the thread that answers.
struct Requests {
    QStringList Seen() const
    {
        // The lock is needed because the worker thread appends while the test thread reads. A copy
        // is returned, so no lock is held afterwards.
        QMutexLocker lock(&mutex);
        return seen;
    }
    // Records the request; whether to refuse it.
    bool Note(const QString& request)
    {
        QMutexLocker lock(&mutex);
        seen << request;
        // It is read under the same lock as the append, so a Refuse on the test thread is seen by
        // the next request.
        return refuse;
    }
    void Refuse()
    {
        QMutexLocker lock(&mutex);
        refuse = true;
    }

    mutable QMutex mutex;
    QStringList seen;
    bool refuse = false;
};

// It is exported under the login manager's interface name. QDBusContext supplies message() and
// sendErrorReply for the call in progress.
class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeManager(Requests& requests)
        : FRequests(requests)
    {
    }

public slots:
    // Force clears the interactive flag, and the record shows the flag as the text true or false.
    void PowerOff(bool interactive) { Note(QStringLiteral("PowerOff(%1)").arg(Text(interactive))); }
    void Reboot(bool interactive) { Note(QStringLiteral("Reboot(%1)").arg(Text(interactive))); }
    void TerminateSession(const QString& id) { Note(QStringLiteral("TerminateSession(%1)").arg(id)); }
    // It always returns kSessionPath, whatever the pid. When refused, an error reply is sent, and
    // the caller sees that instead of the path.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        Note(QStringLiteral("GetSessionByPID(%1)").arg(pid));
        return QDBusObjectPath(kSessionPath);
    }

private:
    static QString Text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    void Note(const QString& request)
    {
        if (FRequests.Note(request)) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not allowed"));
        }
    }
    Requests& FRequests;
};

class FakeSession : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeSession(Requests& requests)
        : FRequests(requests)
    {
    }

public slots:
    void Terminate()
    {
        // message().path() is the object path the call arrived on. It is recorded so that a
        // Terminate on the wrong session shows up.
        if (FRequests.Note(QStringLiteral("Terminate(%1)").arg(message().path()))) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not allowed"));
        }
    }

private:
    Requests& FRequests;
};

// A private message bus, made the "system bus" for the process while the
// test runs, and a login manager stand-in answering from its own thread: a
// blocking call from the test's thread could never be answered by an object
// of that same thread.
class ShutdownTest : public ::testing::Test {
protected:
    // The environment is saved first, so TearDown can set back or unset both variables as they
    // were.
    void SetUp() override
    {
        hadAddress = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
        previousAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        hadSession = qEnvironmentVariableIsSet("XDG_SESSION_ID");
        previousSession = qgetenv("XDG_SESSION_ID");

        address = daemon.Address();
        ASSERT_FALSE(address.isEmpty()) << daemon.Error().toStdString();
        // Code under test that opens the system bus now reaches the private daemon.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        worker.start();
        // The fakes have no parent, so they can be moved. They answer from the worker thread while
        // the test thread is blocked in Shutdown's call.
        manager->moveToThread(&worker);
        session->moveToThread(&worker);
        // A separate named connection owns the fake service, and the code under test opens its
        // own.
        bus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("fake-logind")));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
    }

    void TearDown() override
    {
        // Objects are unregistered and the named connection is dropped before the thread stops.
        // Quitting and waiting here means the QThread has finished by the time it is destroyed.
        if (bus) {
            bus->unregisterObject(kSessionPath);
            bus->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
            bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        }
        worker.quit();
        worker.wait();
        Restore("DBUS_SYSTEM_BUS_ADDRESS", hadAddress, previousAddress);
        Restore("XDG_SESSION_ID", hadSession, previousSession);
    }

    void Serve()
    {
        ASSERT_TRUE(bus->registerObject(QStringLiteral("/org/freedesktop/login1"), manager.get(),
                                        QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus->registerObject(kSessionPath, session.get(), QDBusConnection::ExportAllSlots));
        // The service name is claimed last, once both objects are in place to answer.
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.login1")));
    }

    // Never lets Shutdown near a bus that is not this test's own.
    bool Ask(unsigned flags)
    {
        // Both the recorded address and the current environment must match, so a failed SetUp
        // never leads to a call on the machine's real system bus.
        if (address.isEmpty() || qgetenv("DBUS_SYSTEM_BUS_ADDRESS") != address.toUtf8()) {
            ADD_FAILURE() << "the system bus is not the test's own; not asking";
            return false;
        }
        return arx::Shutdown(flags);
    }

    static void Restore(const char* name, bool had, const QByteArray& value)
    {
        if (had) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }

    Requests requests;
    std::unique_ptr<FakeManager> manager = std::make_unique<FakeManager>(requests);
    std::unique_ptr<FakeSession> session = std::make_unique<FakeSession>(requests);
    QThread worker;
    TPrivateBus daemon;
    QString address;
    std::optional<QDBusConnection> bus;
    bool hadAddress = false;
    bool hadSession = false;
    QByteArray previousAddress;
    QByteArray previousSession;
};

TEST_F(ShutdownTest, AsksTheLoginManagerAsTheFlagsSay)
{
    Serve();
    qputenv("XDG_SESSION_ID", "c7");
    const struct {
        unsigned flags;
        QStringList asked;
    } cases[] = {
        {arx::ShutdownPowerOff, {"PowerOff(true)"}},
        {arx::ShutdownPowerOff | arx::ShutdownForce, {"PowerOff(false)"}},
        {arx::ShutdownReboot, {"Reboot(true)"}},
        {arx::ShutdownReboot | arx::ShutdownForce, {"Reboot(false)"}},
        {arx::ShutdownLogOff, {"TerminateSession(c7)"}},
    };
    for (const auto& c : cases) {
        // Only the requests made after this point are compared, so each case sees just what its
        // own flags asked for.
        const qsizetype before = requests.Seen().size();
        EXPECT_TRUE(Ask(c.flags)) << c.flags;
        EXPECT_EQ(requests.Seen().mid(before), c.asked) << c.flags;
    }
}

TEST_F(ShutdownTest, LogOffOutsideTheDesktopFindsTheSessionByProcess)
{
    Serve();
    qunsetenv("XDG_SESSION_ID");
    // Without XDG_SESSION_ID, the session is looked up by this process's pid and is then asked to
    // terminate at the returned path.
    EXPECT_TRUE(Ask(arx::ShutdownLogOff));
    EXPECT_EQ(requests.Seen(),
              QStringList({QStringLiteral("GetSessionByPID(%1)").arg(getpid()), "Terminate(" + kSessionPath + ")"}));
}

TEST_F(ShutdownTest, ARefusalIsFalse)
{
    Serve();
    requests.Refuse();
    qputenv("XDG_SESSION_ID", "c7");
    for (unsigned flags : {arx::ShutdownPowerOff, arx::ShutdownReboot, arx::ShutdownLogOff}) {
        EXPECT_FALSE(Ask(flags)) << flags;
    }
    qunsetenv("XDG_SESSION_ID");
    EXPECT_FALSE(Ask(arx::ShutdownLogOff));
    // Three refused direct requests plus the refused GetSessionByPID make four; no Terminate
    // follows a refused lookup.
    EXPECT_EQ(requests.Seen().size(), 4) << "a refused session lookup asks no further";
}

TEST_F(ShutdownTest, NoLoginManagerOrNoBusIsFalse)
{
    // Serve was not called, so the bus works but nobody owns the login manager's name.
    EXPECT_FALSE(Ask(arx::ShutdownPowerOff)) << "a bus without the login manager";
    EXPECT_TRUE(requests.Seen().isEmpty());

    QTemporaryDir empty;
    // address is updated along with the variable so that Ask's guard still lets the call through.
    // The socket path names nothing, since it sits in an empty folder.
    address = "unix:path=" + empty.path() + "/nobody";
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    EXPECT_FALSE(Ask(arx::ShutdownReboot)) << "nobody at the address";
}

} // namespace

#include "ArxbaseShutdownTest.moc"
