/*
 * Sends a target to the desktop's open action, or, when a handler has been installed, gives the
 * target to that handler instead and leaves the desktop untouched.
 */
#include "platform/widgets/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {
namespace {

ShellOpenHandler& handler()
{
    static ShellOpenHandler value;
    return value;
}

// An absolute file path becomes a file URL; anything else is parsed leniently as an address.
QUrl toUrl(const QString& target)
{
    if (QFileInfo(target).isAbsolute()) {
        return QUrl::fromLocalFile(target);
    }
    return QUrl(target, QUrl::TolerantMode);
}

} // namespace

void shellOpen(const QString& target)
{
    if (handler()) {
        handler()(target);
        return;
    }
    QDesktopServices::openUrl(toUrl(target));
}

void setShellOpenHandler(ShellOpenHandler value)
{
    handler() = std::move(value);
}

} // namespace platform
