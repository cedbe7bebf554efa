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
    std::string target; // path and query exactly as sent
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
