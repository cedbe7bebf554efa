/*
 * Checks displayServerReachable against real Unix sockets in a temporary folder that stand in for
 * an X server and a Wayland compositor. Each case fills a DisplayEnvironment and compares the
 * answer: a chosen Qt platform counts with no socket, a local display counts only when its socket
 * file has a listener, and a remote X display counts without a local socket.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>

#include "platform/DisplayServer.h"

namespace {

// A server socket that accepts connections while it lives.
class ListeningSocket {
public:
    // Binding leaves a socket file at path; the zero-filled address supplies the end of sun_path
    // after the copied bytes.
    explicit ListeningSocket(const QString& path)
    {
        const QByteArray bytes = path.toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
        FFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(FFd, 4), 0);
    }
    // Closing stops accepting but leaves the file, which is how the scope below makes a stale
    // socket.
    ~ListeningSocket() { ::close(FFd); }

private:
    int FFd = -1;
};

TEST(DisplayServer, OnlyAServerThatAnswersOrAChosenPlatformCounts)
{
    QTemporaryDir dir;
    // The cases ":5" and "unix:5.0" find this socket as X5 in x11SocketDir.
    ListeningSocket x11(dir.filePath("X5"));
    ListeningSocket wayland(dir.filePath("wayland-1"));
    // A socket file left behind by a server that is gone.
    { ListeningSocket stale(dir.filePath("X6")); }

    struct Case {
        const char* name;
        QString qpa, display, waylandDisplay, runtimeDir;
        bool reachable;
    };
    const QString runtime = dir.path();
    const Case cases[] = {
        {"nothing set", {}, {}, {}, {}, false},
        {"platform chosen", QStringLiteral("offscreen"), {}, {}, {}, true},
        {"running X server", {}, QStringLiteral(":5"), {}, {}, true},
        {"running X server, screen", {}, QStringLiteral("unix:5.0"), {}, {}, true},
        {"no such X server", {}, QStringLiteral(":7"), {}, {}, false},
        {"X server gone", {}, QStringLiteral(":6"), {}, {}, false},
        {"malformed", {}, QStringLiteral("garbage"), {}, {}, false},
        {"remote X display", {}, QStringLiteral("localhost:10.0"), {}, {}, true},
        {"running Wayland", {}, {}, QStringLiteral("wayland-1"), runtime, true},
        {"Wayland by full path", {}, {}, dir.filePath("wayland-1"), {}, true},
        {"no such Wayland", {}, {}, QStringLiteral("wayland-9"), runtime, false},
        {"Wayland without runtime folder", {}, {}, QStringLiteral("wayland-1"), {}, false},
    };
    for (const Case& c : cases) {
        platform::DisplayEnvironment environment;
        environment.qpaPlatform = c.qpa;
        environment.x11Display = c.display;
        environment.waylandDisplay = c.waylandDisplay;
        environment.runtimeDir = c.runtimeDir;
        // Every case looks for X sockets in the temporary folder instead of the system's.
        environment.x11SocketDir = dir.path();
        EXPECT_EQ(platform::displayServerReachable(environment), c.reachable) << c.name;
    }
}

} // namespace
