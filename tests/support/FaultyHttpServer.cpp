/*
 * Runs the misbehaving HTTP server: an acceptor thread polls the listening socket alongside a stop
 * pipe and starts one worker thread per accepted connection. Each worker reads the request head,
 * records its target, looks up the reply by the target's path and writes the fault by hand through
 * a Connection whose every wait also watches the stop pipe. The destructor writes one byte to that
 * pipe, which wakes every poll in every thread, then joins the acceptor before the workers.
 * Routes, the default reply and the recorded targets share one mutex, while the counts of open
 * connections and bytes sent are atomics.
 */
#include "tests/support/FaultyHttpServer.h"

#include "tests/support/LoopbackListener.h"

#include <QUrl>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A head that passes 64 KiB without its blank line ends the connection with no answer.
constexpr qsizetype kMaxRequestSize = 64 * 1024;
// Size of each send of the endless faults.
constexpr qsizetype kEndlessPiece = 64 * 1024;

QByteArray Filler(qsizetype size)
{
    return QByteArray(size, 'x');
}

// Made once: compressing the zeros takes a moment.
const QByteArray& DeflatedZeros()
{
    // qCompress writes the inflated size first, then a zlib stream: what
    // HTTP calls deflate.
    static const QByteArray bomb = qCompress(QByteArray(FaultyHttpServer::BombSize, '\0'), 9).mid(4);
    return bomb;
}

// Every head ends with Connection: close and the blank line, and each field passed in must end
// with CRLF; Headers("200 OK", "Content-Length: 5\r\n") gives "HTTP/1.1 200 OK\r\nContent-Length:
// 5\r\nConnection: close\r\n\r\n".
QByteArray Headers(const QByteArray& statusLine, const QByteArray& fields)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// One chunk of chunked coding, size in hex: 1000 bytes become "3e8\r\n" + data + "\r\n"; nothing
// here writes the closing zero-size chunk, so every chunked fault stays unfinished.
QByteArray Chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

// One accepted socket, every wait of which also ends when the server stops.
class FaultyHttpServer::Connection {
public:
    // Owns socket and closes it on destruction; stop is the pipe's read end, shared by all
    // connections and not owned; sent is the server's running total.
    Connection(int socket, int stop, std::atomic<qint64>& sent)
        : socket_(socket)
        , stop_(stop)
        , sent_(sent)
    {
    }
    ~Connection() { close(socket_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The target of the request line, once the whole head has arrived.
    std::optional<std::string> readRequest()
    {
        QByteArray head;
        // Bytes after the blank line may arrive in the same recv and are kept but ignored; a stop,
        // an error or the client closing first all give nullopt.
        while (!head.contains("\r\n\r\n")) {
            char buffer[4096];
            // The size is checked before each read of at most 4096 bytes, so the head never grows
            // much past 64 KiB.
            if (head.size() > kMaxRequestSize || !waitFor(POLLIN, -1)) {
                return std::nullopt;
            }
            const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return std::nullopt;
            }
            head.append(buffer, got);
        }
        // Anything but three space-separated parts gives an empty target, which is still recorded
        // and routed.
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        return requestLine.size() == 3 ? requestLine[1].toStdString() : std::string();
    }

    // False once the client is gone or the server stops.
    bool send(const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            if (!waitFor(POLLOUT, -1)) {
                return false;
            }
            // MSG_NOSIGNAL turns a hung-up peer into an EPIPE error instead of a SIGPIPE to the
            // test process; the socket is non-blocking, so a partial send or EAGAIN just goes
            // round to the next wait.
            const ssize_t put = ::send(socket_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            if (put > 0) {
                done += put;
                // Counts only what the kernel accepted.
                sent_ += put;
            }
        }
        return true;
    }

    bool dribble(const QByteArray& bytes)
    {
        for (char byte : bytes) {
            // One byte per send, then a pause of DribbleMs; the client leaving or the server
            // stopping ends it early.
            if (!send(QByteArray(1, byte)) || pause(DribbleMs)) {
                return false;
            }
        }
        return true;
    }

    // True when the server stopped meanwhile.
    bool pause(int ms) { return !waitFor(0, ms) && stopped(); }

    // Until the client hangs up or the server stops.
    void waitForHangUp() { waitFor(POLLRDHUP, -1); }

private:
    // True when the socket is ready for events; false on a time-out, an
    // error, or when the server stops.
    bool waitFor(short events, int ms)
    {
        // The stop pipe is never read, so once written it stays readable and wakes every thread's
        // poll, now and later.
        pollfd fds[2] = {{stop_, POLLIN, 0}, {socket_, events, 0}};
        for (;;) {
            const int ready = poll(fds, 2, ms);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            // With events of 0 this is never true, so pause waits out ms, or less on a stop or a
            // socket error or hang-up, and then asks stopped().
            return ready > 0 && !fds[0].revents && (fds[1].revents & events) && !(fds[1].revents & POLLERR);
        }
    }

    bool stopped() const
    {
        pollfd fd{stop_, POLLIN, 0};
        // A zero time-out: only a look at the pipe, no waiting.
        return poll(&fd, 1, 0) > 0;
    }

    int socket_;
    int stop_;
    std::atomic<qint64>& sent_;
};

FaultyHttpServer::FaultyHttpServer()
{
    sockaddr_in address{};
    listener_ = listenOnLoopback(64, address);
    // On failure the listener is closed here, since a throwing constructor gets no destructor
    // call.
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(listener_);
        throw std::runtime_error("cannot make the stop pipe");
    }
    port_ = ntohs(address.sin_port);
    // Started last: acceptLoop uses the listener and the stop pipe.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultyHttpServer::~FaultyHttpServer()
{
    const char stop = 0;
    // One byte suffices, since no thread ever reads it.
    [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &stop, 1);
    acceptor_.join();
    // The acceptor is gone: nobody adds workers any more.
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // Closed only after every thread has joined, so no poll is left watching a closed descriptor.
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

FaultyHttpServer& FaultyHttpServer::route(const std::string& path, FaultyReply reply)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier reply for the path; each request looks its reply up when it arrives, so
    // later routes affect later requests.
    routes_[path] = std::move(reply);
    return *this;
}

FaultyHttpServer& FaultyHttpServer::byDefault(FaultyReply reply)
{
    std::lock_guard lock(mutex_);
    default_ = std::move(reply);
    return *this;
}

QString FaultyHttpServer::url(const std::string& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(pathAndQuery);
}

std::vector<std::string> FaultyHttpServer::targets() const
{
    std::lock_guard lock(mutex_);
    return targets_;
}

void FaultyHttpServer::acceptLoop()
{
    pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // Ends when the stop pipe turns readable or poll fails; a wake-up with nothing on the listener
    // just polls again.
    while (poll(fds, 2, -1) >= 0 && !fds[0].revents) {
        if (!fds[1].revents) {
            continue;
        }
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        // Counted before its thread exists, so openConnections includes it at once; the worker's
        // Closes guard takes it off again.
        ++open_;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, socket] { serve(socket); });
    }
}

FaultyReply FaultyHttpServer::replyFor(const std::string& target) const
{
    // A proxy request names the whole address; its path routes it all the
    // same.
    const std::string path = QUrl(QString::fromStdString(target)).path().toStdString();
    std::lock_guard lock(mutex_);
    const auto route = routes_.find(path);
    return route != routes_.end() ? route->second : default_;
}

void FaultyHttpServer::serve(int socket)
{
    // Lowers the open count on every way out of serve, the early return included.
    struct Closes {
        std::atomic<int>& open;
        ~Closes() { --open; }
    } closes{open_};
    // Destroyed when serve returns, closing the socket; that close is what ends the CutShort
    // bodies.
    Connection connection(socket, stopPipe_[0], bytesSent_);
    // Every fault reads the request first, so the server knows what was
    // asked; to the client that is no answer yet.
    const std::optional<std::string> target = connection.readRequest();
    if (!target) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        targets_.push_back(*target);
    }
    // Looked up after the lock above is released, since replyFor takes the same non-recursive
    // mutex.
    const FaultyReply reply = replyFor(*target);
    const QByteArray ok = "200 OK";
    switch (reply.fault) {
    case HttpFault::Silent:
        connection.waitForHangUp();
        break;
    case HttpFault::DribbleAll:
        // A 57-byte head plus 5 body bytes, 62 sends a second apart at the default DribbleMs:
        // about a minute.
        connection.dribble(Headers(ok, "Content-Length: 5\r\n") + "hello");
        break;
    case HttpFault::DribbleBody:
        if (connection.send(Headers(ok, "Content-Length: 100\r\n"))) {
            connection.dribble(Filler(100));
        }
        break;
    case HttpFault::CutShort:
        // Half of the 2000 promised bytes, then the socket closes as serve returns.
        connection.send(Headers(ok, "Content-Length: 2000\r\n") + Filler(1000));
        break;
    case HttpFault::CutShortChunked:
        // A single 1000-byte chunk and then the close.
        connection.send(Headers(ok, "Transfer-Encoding: chunked\r\n") + Chunk(Filler(1000)));
        break;
    case HttpFault::Endless:
    case HttpFault::HugeLength:
        // HugeLength announces 2^40 bytes; both faults send filler until the client leaves or the
        // server stops.
        if (connection.send(Headers(ok, reply.fault == HttpFault::HugeLength ? "Content-Length: 1099511627776\r\n" : ""))) {
            while (connection.send(Filler(kEndlessPiece))) {
            }
        }
        break;
    case HttpFault::EndlessChunked:
        if (connection.send(Headers(ok, "Transfer-Encoding: chunked\r\n"))) {
            while (connection.send(Chunk(Filler(kEndlessPiece)))) {
            }
        }
        break;
    case HttpFault::EndlessHeaders:
        if (connection.send("HTTP/1.1 " + ok + "\r\n")) {
            // Each send is 64 lines of 1012 bytes; the blank line that ends a head never comes.
            while (connection.send(("X-Filler: " + Filler(1000) + "\r\n").repeated(64))) {
            }
        }
        break;
    case HttpFault::DeflateBomb:
        // Content-Length is the compressed size; the body inflates to BombSize zeros.
        connection.send(Headers(ok, "Content-Encoding: deflate\r\nContent-Length: "
                                        + QByteArray::number(DeflatedZeros().size()) + "\r\n")
                        + DeflatedZeros());
        break;
    case HttpFault::Redirect:
        // The status comes from the reply, 302 unless set, with "Moved" as the reason phrase
        // whatever the status.
        connection.send(Headers(QByteArray::number(reply.status) + " Moved",
                                "Location: " + QByteArray::fromStdString(reply.location) + "\r\nContent-Length: 0\r\n"));
        break;
    }
}
