#pragma once

#include <QString>

namespace platform {

// Whether an address that came from the network may be handed to the
// desktop's "open" action: a well-formed http or https address with a host.
// Anything else (a local file, a script, a command) is never opened.
bool isWebAddress(const QString& url);

} // namespace platform
