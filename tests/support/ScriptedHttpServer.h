#pragma once

#include <QString>
#include <functional>
#include <string>
#include <thread>

// An HTTP server on 127.0.0.1 whose every answer a test writes, for
// protocols whose methods other test servers refuse (WebDAV's PROPFIND)
// and for servers that fail in the middle. One connection at a time, each
// closed after its answer.
class ScriptedHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string body;
    };
    enum class Action {
        Answer, // writes `bytes`
        Close,  // hangs up at once, before the request's body is read
        Hang,   // never answers, until the server stops
    };
    struct Response {
        Action action = Action::Answer;
        std::string bytes;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit ScriptedHttpServer(Handler handler);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    QString url(const std::string& path = "/") const;

    // A whole answer with a length and "Connection: close".
    static Response reply(int status, const std::string& body = {}, const std::string& headers = {});

private:
    void serve();
    void answer(int socket);
    // Waits until the socket can be read; false once the server stops.
    bool readable(int socket) const;

    Handler handler_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};
