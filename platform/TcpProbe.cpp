/*
 * Probes whether a TCP connection can be opened to a host and port. The name is resolved to a list
 * of addresses, and each address is tried with a non-blocking connect followed by poll. All
 * attempts share one deadline, fixed before the name is resolved. Each socket is closed as soon as
 * its attempt ends.
 */
#include "platform/TcpProbe.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// Owns one descriptor and closes it on whichever return the attempt takes; a negative descriptor
// from a failed socket() is never closed.
class Socket {
public:
    explicit Socket(int fd)
        : fd_(fd)
    {
    }
    ~Socket()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

AddrInfoList Resolve(const QString& host, int port)
{
    addrinfo hints{};
    // AF_UNSPEC asks for IPv4 and IPv6 addresses alike; a failed lookup yields a null list, which
    // the caller's loop treats as no address to try.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(name.constData(), service.constData(), &hints, &list) != 0) {
        return nullptr;
    }
    return AddrInfoList(list);
}

bool ConnectsBefore(const addrinfo& address, Clock::time_point deadline)
{
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol));
    if (socket.fd() < 0) {
        return false;
    }
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) == 0) {
        return true;
    }
    // EINPROGRESS means the connect is under way and the socket becomes writable when it ends; any
    // other error fails this address at once.
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd waiting{socket.fd(), POLLOUT, 0};
    for (;;) {
        // Recomputed each round, so a poll interrupted by a signal waits only for what remains:
        // with 500 ms given and 200 ms spent, the retry waits 300 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            break;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
    // Writable does not mean connected: a refused connection also wakes poll, and SO_ERROR tells
    // the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

bool canConnect(const QString& host, int port, int timeoutMs)
{
    // An empty host or a port outside 1 to 65535 fails before any lookup.
    if (host.isEmpty() || port <= 0 || port > 65535) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const AddrInfoList addresses = Resolve(host, port);
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        if (ConnectsBefore(*a, deadline)) {
            return true;
        }
    }
    return false;
}

} // namespace platform
