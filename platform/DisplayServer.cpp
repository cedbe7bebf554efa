/*
 * Decides whether a window can be shown without opening one. An explicit QT_QPA_PLATFORM counts at
 * once; otherwise a Wayland socket and then a local X socket are each tried with a Unix-domain
 * connect that is closed straight away. A remote X host is taken as reachable, since only the real
 * connection can tell.
 */
#include "platform/DisplayServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

// True only when something listens on the socket at socketPath. A path that is empty, or too long
// to leave a terminating zero in the zeroed sun_path, fails before any socket is made.
bool acceptsConnection(const QString& socketPath)
{
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool x11Reachable(const DisplayEnvironment& environment)
{
    const QString& display = environment.x11Display;
    // The last colon splits host from display number, e.g. ":1.0" gives an empty host and number
    // "1", which is probed at x11SocketDir + "/X1".
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0) {
        return false;
    }
    const QString host = display.left(colon);
    // A named host other than "unix" means a TCP display, which is not probed.
    if (!host.isEmpty() && host != QStringLiteral("unix")) {
        return true;
    }
    // The screen part after the dot ("0" in ":1.0") is dropped; a non-numeric display such as
    // ":abc" is false.
    const QString number = display.mid(colon + 1).section(u'.', 0, 0);
    bool isNumber = false;
    number.toUInt(&isNumber);
    return isNumber && acceptsConnection(environment.x11SocketDir + QStringLiteral("/X") + number);
}

bool waylandReachable(const DisplayEnvironment& environment)
{
    const QString& name = environment.waylandDisplay;
    if (name.isEmpty()) {
        return false;
    }
    // An absolute WAYLAND_DISPLAY is the socket itself; a bare name lives in XDG_RUNTIME_DIR, and
    // without that directory it is false.
    if (name.startsWith(u'/')) {
        return acceptsConnection(name);
    }
    return !environment.runtimeDir.isEmpty() && acceptsConnection(environment.runtimeDir + u'/' + name);
}

} // namespace

DisplayEnvironment currentDisplayEnvironment()
{
    DisplayEnvironment environment;
    environment.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.x11Display = qEnvironmentVariable("DISPLAY");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return environment;
}

bool displayServerReachable(const DisplayEnvironment& environment)
{
    // An explicit platform skips all probing; Wayland is tried before X.
    return !environment.qpaPlatform.isEmpty() || waylandReachable(environment) || x11Reachable(environment);
}

} // namespace platform
