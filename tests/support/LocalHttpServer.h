#pragma once

// A real HTTP server on 127.0.0.1 for network tests: started on a free port
// by the constructor, stopped by the destructor. Routes are one line each
// and may be added or replaced while it runs:
//
//     LocalHttpServer server;
//     server.reply("/ver.php", 200, "1");
//     server.reply("/slow", {.body = "late", .delay = 2s});
//     server.hang("/never");
//     client.Get(server.url("/ver.php?id=x"));
//
// It is also a proxy for plain http: while a ScopedHttpProxy lives, the
// program's own fixed addresses (the novel site, the maker's site) reach it,
// matched by their path, and requests() shows each whole address.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

struct HttpReply {
    int status = 200;
    QByteArray body;
    std::string contentType = "text/plain";
    // How long the server waits before it answers.
    std::chrono::milliseconds delay{0};
    // Sent in chunks, without a Content-Length.
    bool chunked = false;
    std::string location;
    // Accepts the request and never answers, until the server stops.
    bool hang = false;
};

// What the server saw of one request.
struct HttpSeen {
    // Path and query exactly as sent; the whole address for a request sent
    // to the server as a proxy.
    std::string target;
    std::string userAgent;
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // GETs of path, whatever their query, get this reply; unknown paths 404.
    LocalHttpServer& reply(const std::string& path, HttpReply reply);
    LocalHttpServer& reply(const std::string& path, int status, const QByteArray& body = {});
    LocalHttpServer& redirect(const std::string& path, const std::string& location, int status = 302);
    LocalHttpServer& hang(const std::string& path);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString url(const std::string& pathAndQuery = "/") const;
    // Every request so far, in order of arrival.
    std::vector<HttpSeen> requests() const;

    // A port on 127.0.0.1 nobody listens on: connections are refused.
    static int unusedPort();

private:
    void serve(const httplib::Request& request, httplib::Response& response);
    // Waits up to `delay`, or until the server stops; false when it stopped.
    bool wait(std::chrono::milliseconds delay);

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, HttpReply> routes_;
    std::vector<HttpSeen> seen_;
};

// Sends the process's plain-http requests through the server while it lives
// (libcurl reads http_proxy at each request); the tests' own 127.0.0.1
// addresses still go direct. Set it up before any request thread starts.
class ScopedHttpProxy {
public:
    explicit ScopedHttpProxy(const LocalHttpServer& server);
    // Any proxy address, such as one on a port nobody listens on.
    explicit ScopedHttpProxy(const QString& proxyUrl);
    ~ScopedHttpProxy();
    ScopedHttpProxy(const ScopedHttpProxy&) = delete;
    ScopedHttpProxy& operator=(const ScopedHttpProxy&) = delete;

private:
    QByteArray previous_;
    bool hadPrevious_;
};
