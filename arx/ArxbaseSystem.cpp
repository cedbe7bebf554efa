#include "arx/Arxbase.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <climits>
#include <dirent.h>
#include <optional>
#include <unistd.h>
#include <vector>

#include "arx/Arxclasses.h"

namespace arx {
namespace {

// --- processes -------------------------------------------------------------

std::vector<quint32> RunningProcesses()
{
    std::vector<quint32> pids;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return pids;
    }
    while (const dirent* entry = readdir(proc)) {
        bool numeric = false;
        const uint pid = QByteArray(entry->d_name).toUInt(&numeric);
        if (numeric && pid > 0) {
            pids.push_back(pid);
        }
    }
    closedir(proc);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The file the process runs; its first argument when the link is closed to
// us (another user's process) or absent.
QByteArray ExecutablePath(quint32 pid)
{
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    char target[PATH_MAX];
    const ssize_t length = readlink((folder + "/exe").constData(), target, sizeof target);
    if (length > 0 && static_cast<size_t>(length) < sizeof target) {
        QByteArray path(target, length);
        if (path.endsWith(" (deleted)")) {
            path.chop(10);
        }
        return path;
    }
    QFile cmdline(QString::fromLatin1(folder + "/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray arguments = cmdline.readAll();
    return arguments.left(arguments.indexOf('\0'));
}

// --- the login manager -----------------------------------------------------

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// Long enough for a busy system to answer, short enough that a hung bus
// does not freeze the caller's window.
constexpr int kReplyTimeoutMs = 5000;

// A connection of our own, opened for one request and closed after it, so
// nothing of the system bus stays attached to the program.
class SystemBus {
public:
    SystemBus()
        : FName(QStringLiteral("arx-system-bus-%1").arg(++FCount))
    {
        QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        if (address.isEmpty()) {
            address = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
        }
        FConnection.emplace(QDBusConnection::connectToBus(address, FName));
    }
    ~SystemBus()
    {
        FConnection.reset();
        QDBusConnection::disconnectFromBus(FName);
    }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool Connected() const { return FConnection->isConnected(); }

    // The reply, or nothing when the call failed, timed out or was refused.
    std::optional<QDBusMessage> Call(const QString& path, const QString& interface, const QString& method,
                                     const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, interface, method);
        call.setArguments(arguments);
        QDBusMessage reply = FConnection->call(call, QDBus::Block, kReplyTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return std::nullopt;
        }
        return reply;
    }

private:
    static inline std::atomic<int> FCount{0};
    QString FName;
    std::optional<QDBusConnection> FConnection;
};

bool LogOff(SystemBus& bus)
{
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (!session.isEmpty()) {
        return bus.Call(kManagerPath, kManager, QStringLiteral("TerminateSession"), {session}).has_value();
    }
    // Started outside the desktop's own environment: ask which session this
    // process belongs to.
    const auto found = bus.Call(kManagerPath, kManager, QStringLiteral("GetSessionByPID"),
                                {QVariant::fromValue(static_cast<quint32>(getpid()))});
    if (!found || found->arguments().size() != 1) {
        return false;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(found->arguments().first()).path();
    return !path.isEmpty() && bus.Call(path, kSession, QStringLiteral("Terminate")).has_value();
}

} // namespace

bool RegComServer(const QString& DllName, bool Register)
{
    const TDll library(DllName);
    void* entry = library.GetProcAddress(Register ? "DllRegisterServer" : "DllUnregisterServer");
    if (!entry) {
        return false;
    }
    reinterpret_cast<long (*)()>(entry)();
    return true;
}

quint32 GetProcessID(const QString& ExeName)
{
    if (ExeName.isEmpty()) {
        return 0;
    }
    for (const quint32 pid : RunningProcesses()) {
        const QByteArray path = ExecutablePath(pid);
        if (QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)) == ExeName) {
            return pid;
        }
    }
    return 0;
}

bool Shutdown(unsigned Flags)
{
    SystemBus bus;
    if (!bus.Connected()) {
        return false;
    }
    // "interactive": whether logind may stop to ask the user for a password.
    const QVariantList interactive{!(Flags & ShutdownForce)};
    if (Flags & ShutdownPowerOff) {
        return bus.Call(kManagerPath, kManager, QStringLiteral("PowerOff"), interactive).has_value();
    }
    if (Flags & ShutdownReboot) {
        return bus.Call(kManagerPath, kManager, QStringLiteral("Reboot"), interactive).has_value();
    }
    return LogOff(bus);
}

} // namespace arx
