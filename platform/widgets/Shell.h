#pragma once

#include <QString>
#include <functional>

namespace platform {

// Hands a document or address to the desktop's "open" action (browser,
// mail program). The result is not examined: a failure is silent.
void shellOpen(const QString& target);

// Tests record what would have been opened; an empty handler restores the
// real desktop.
using ShellOpenHandler = std::function<void(const QString& target)>;
void setShellOpenHandler(ShellOpenHandler handler);

} // namespace platform
