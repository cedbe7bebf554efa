/*
 * Routes termination signals into the Qt event loop through a socket pair. The handler writes one
 * byte into one end. A socket notifier on the other end drains the bytes and quits the application
 * outside signal context.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// A signal handler may do next to nothing; it wakes the event loop through
// this pair, and the loop quits in its own time.
int gWakeFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    // write may change errno, and restoring it leaves the interrupted code's errno untouched.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWakeFds[0], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals()
{
    // A second call, or one made before the application object exists, does nothing.
    if (gWakeFds[0] >= 0 || !QCoreApplication::instance()) {
        return;
    }
    // Non-blocking, so the handler never stalls on a full buffer and the drain loop stops once the
    // socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWakeFds) != 0) {
        gWakeFds[0] = gWakeFds[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char drained[16];
        while (::read(gWakeFds[1], drained, sizeof drained) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void failWritesBeyondFileSizeLimit()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace platform
