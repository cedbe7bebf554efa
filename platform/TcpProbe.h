#pragma once

#include <QString>

namespace platform {

// True when a TCP connection to host:port can be made within timeoutMs; the
// connection is closed again at once. Each address the name resolves to is
// tried in turn within the same time. Resolving the name itself is left to
// the system's resolver and its own time limits.
bool canConnect(const QString& host, int port, int timeoutMs);

} // namespace platform
