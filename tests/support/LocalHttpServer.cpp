/*
 * Wraps a cpp-httplib server on a loopback port that answers every GET from a table of canned
 * replies, recording each request's target and User-Agent. serve is the one handler: it finds the
 * route under the mutex, may wait on a condition variable that the destructor signals, then writes
 * status, Location and body, either at once or in 4096-byte chunks. The destructor wakes waiting
 * handlers before stopping the server, so delayed and hanging replies end as 503 and cannot hold
 * up the join. ScopedHttpProxy points http_proxy at a server while it lives and then restores the
 * earlier value.
 */
#include "tests/support/LocalHttpServer.h"

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

LocalHttpServer::LocalHttpServer()
{
    // The ".*" pattern sends every GET path here, so paths without a route get 404 from serve.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    });
    // Bound and listening here, so a client may connect before the accept
    // loop has started.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("no free port for the test HTTP server");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing to a server whose loop has not started yet, and
    // the destructor would then wait for ever.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalHttpServer::~LocalHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before the notify, so a handler about to wait cannot miss it.
        stopping_ = true;
    }
    stopped_.notify_all();
    // Stopped after waking the handlers, so their threads can finish and the join returns.
    server_.stop();
    thread_.join();
}

LocalHttpServer& LocalHttpServer::reply(const std::string& path, HttpReply reply)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
    return *this;
}

LocalHttpServer& LocalHttpServer::reply(const std::string& path, int status, const QByteArray& body)
{
    return reply(path, HttpReply{.status = status, .body = body});
}

LocalHttpServer& LocalHttpServer::redirect(const std::string& path, const std::string& location, int status)
{
    return reply(path, HttpReply{.status = status, .location = location});
}

LocalHttpServer& LocalHttpServer::hang(const std::string& path)
{
    return reply(path, HttpReply{.hang = true});
}

QString LocalHttpServer::url(const std::string& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(pathAndQuery);
}

std::vector<HttpSeen> LocalHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return seen_;
}

int LocalHttpServer::unusedPort()
{
    // Binds port 0 on loopback, reads back the port the kernel chose and closes it, leaving a port
    // this server does not listen on.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool LocalHttpServer::wait(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    // max() means no time-out; wait_for would add it to the current time and overflow.
    if (delay == std::chrono::milliseconds::max()) {
        stopped_.wait(lock, [this] { return stopping_; });
    } else {
        stopped_.wait_for(lock, delay, [this] { return stopping_; });
    }
    // True when the delay ran out; false once the destructor has begun.
    return !stopping_;
}

namespace {

// The path of a request: as sent, or the part of a proxy request's whole
// address after its host.
std::string RoutePath(const std::string& path)
{
    const std::string scheme = "http://";
    if (path.compare(0, scheme.size(), scheme) != 0) {
        return path;
    }
    const size_t slash = path.find('/', scheme.size());
    return slash == std::string::npos ? "/" : path.substr(slash);
}

} // namespace

void LocalHttpServer::serve(const httplib::Request& request, httplib::Response& response)
{
    HttpReply reply{.status = 404};
    {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so requests that get 404 are seen too.
        seen_.push_back({request.target, request.get_header_value("User-Agent")});
        if (auto route = routes_.find(RoutePath(request.path)); route != routes_.end()) {
            reply = route->second;
        }
    }
    const auto delay = reply.hang ? std::chrono::milliseconds::max() : reply.delay;
    // A stop during the wait answers 503 instead of the configured reply; a delay of zero skips
    // waiting.
    if (delay.count() > 0 && !wait(delay)) {
        response.status = 503;
        return;
    }
    response.status = reply.status;
    if (!reply.location.empty()) {
        response.set_header("Location", reply.location);
    }
    if (!reply.chunked) {
        response.set_content(reply.body.toStdString(), reply.contentType);
        return;
    }
    // The body is captured by value, so the provider does not depend on reply after serve returns;
    // a 10000-byte body goes out as 4096, 4096 and 1808 bytes, then done.
    response.set_chunked_content_provider(reply.contentType, [body = reply.body](size_t offset, httplib::DataSink& sink) {
        const size_t chunk = std::min<size_t>(4096, body.size() - offset);
        if (chunk == 0) {
            sink.done();
        } else {
            sink.write(body.constData() + offset, chunk);
        }
        return true;
    });
}

ScopedHttpProxy::ScopedHttpProxy(const LocalHttpServer& server)
    : ScopedHttpProxy(server.url("/"))
{
}

ScopedHttpProxy::ScopedHttpProxy(const QString& proxyUrl)
    : previous_(qgetenv("http_proxy"))
    , hadPrevious_(qEnvironmentVariableIsSet("http_proxy"))
{
    qputenv("http_proxy", proxyUrl.toUtf8());
}

ScopedHttpProxy::~ScopedHttpProxy()
{
    if (hadPrevious_) {
        qputenv("http_proxy", previous_);
    } else {
        qunsetenv("http_proxy");
    }
}
