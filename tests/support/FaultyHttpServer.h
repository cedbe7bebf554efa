#pragma once

// A misbehaving web server on 127.0.0.1, for tests of how the client copes:
// each request gets the fault its path is routed to, written by hand on a
// raw socket, each connection on a thread of its own so that slow faults
// run side by side. It is also a proxy for plain http, as LocalHttpServer
// is: a ScopedHttpProxy made from its url() sends the program's own fixed
// addresses here, routed by their path.
//
//     FaultyHttpServer server;
//     server.route("/never", {.fault = HttpFault::Silent});
//     server.route("/moved", {.fault = HttpFault::Redirect, .location = "file:///etc/passwd"});
//     client.Get(server.url("/never"));
//
// The destructor ends every connection at once, whatever it was doing.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class HttpFault {
    // Takes the request and never answers.
    Silent,
    // The whole answer, headers included, a byte per DribbleMs.
    DribbleAll,
    // The headers at once, then the body a byte per DribbleMs.
    DribbleBody,
    // Content-Length promises twice the body, and the connection closes
    // after half of it.
    CutShort,
    // A chunked body whose connection closes before the last chunk.
    CutShortChunked,
    // A body without a length that never ends.
    Endless,
    // A chunked body that never ends.
    EndlessChunked,
    // Header lines that never end.
    EndlessHeaders,
    // Content-Length announces far more than any client should take.
    HugeLength,
    // A small deflated body that inflates to many megabytes of zeros.
    DeflateBomb,
    // Status and a Location header, nothing else.
    Redirect,
};

struct FaultyReply {
    HttpFault fault = HttpFault::Silent;
    // For Redirect.
    int status = 302;
    std::string location;
};

class FaultyHttpServer {
public:
    FaultyHttpServer();
    ~FaultyHttpServer();
    FaultyHttpServer(const FaultyHttpServer&) = delete;
    FaultyHttpServer& operator=(const FaultyHttpServer&) = delete;

    // The pause between two bytes of the dribbling faults.
    static constexpr int DribbleMs = 1000;
    // How far DeflateBomb inflates.
    static constexpr qsizetype BombSize = 32 * 1024 * 1024;

    // Requests for path, whatever their query, get reply; other paths get
    // the default, Silent unless changed.
    FaultyHttpServer& route(const std::string& path, FaultyReply reply);
    FaultyHttpServer& byDefault(FaultyReply reply);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString url(const std::string& pathAndQuery = "/") const;

    // Connections the server still serves: one ends when its fault is done
    // or the client hangs up.
    int openConnections() const { return open_; }
    // The request targets read so far, in order of arrival.
    std::vector<std::string> targets() const;
    // Bytes of answers the kernel took from the server so far.
    qint64 bytesSent() const { return bytesSent_; }

private:
    class Connection;
    void acceptLoop();
    void serve(int socket);
    FaultyReply replyFor(const std::string& target) const;

    int listener_ = -1;
    // Readable once the server stops: every wait also watches it.
    int stopPipe_[2] = {-1, -1};
    int port_ = -1;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, FaultyReply> routes_;
    FaultyReply default_;
    std::vector<std::string> targets_;
    std::atomic<int> open_{0};
    std::atomic<qint64> bytesSent_{0};
};
