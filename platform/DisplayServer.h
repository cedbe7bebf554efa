#pragma once

#include <QString>

namespace platform {

// Where the program would draw its windows, as the environment names it.
struct DisplayEnvironment {
    QString qpaPlatform;    // QT_QPA_PLATFORM
    QString x11Display;     // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString runtimeDir;     // XDG_RUNTIME_DIR
    QString x11SocketDir = QStringLiteral("/tmp/.X11-unix");
};

DisplayEnvironment currentDisplayEnvironment();

// True when a window could be shown: a platform chosen explicitly, a local
// X or Wayland server that accepts a connection on its socket, or a remote
// X display (which only the connection itself can judge). A leftover
// DISPLAY naming no running server is false, so the program can say so in
// one line instead of letting the window system abort it.
bool displayServerReachable(const DisplayEnvironment& environment);

} // namespace platform
