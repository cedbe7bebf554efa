/*
 * Answers HTTP from one background thread. serve accepts one connection at a time, and answer
 * reads the request head, asks the handler for an action, reads any body and writes the bytes;
 * serve then closes the socket. Every blocking wait goes through readable, which also polls a
 * pipe, so a single byte the destructor writes there ends the thread.
 */
#include "tests/support/ScriptedHttpServer.h"

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/LoopbackListener.h"

namespace {

std::string LowerCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

size_t ContentLength(const std::string& head)
{
    const std::string lower = LowerCase(head);
    const size_t at = lower.find("\r\ncontent-length:");
    // The search key is 17 characters, so the number starts right after the colon; stoul skips the
    // space before it, and a head with no such header gives a length of 0.
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
}

void WriteAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(Handler handler)
    : handler_(std::move(handler))
{
    sockaddr_in address{};
    listener_ = listenOnLoopback(16, address);
    port_ = ntohs(address.sin_port);
    if (::pipe(stopPipe_) != 0) {
        throw std::runtime_error("no pipe for the scripted server");
    }
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    const char stop = 's';
    // The byte is never read, so every later readable call returns false at once. Joining before
    // closing keeps the thread from polling closed descriptors.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

QString ScriptedHttpServer::url(const std::string& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromStdString(path));
}

ScriptedHttpServer::Response ScriptedHttpServer::reply(int status, const std::string& body, const std::string& headers)
{
    // For reply(207, "ab") this is "HTTP/1.1 207 Scripted", Content-Length 2, Connection close,
    // the caller's headers, a blank line and then "ab". Each extra header must end in \r\n.
    return {Action::Answer, "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body};
}

bool ScriptedHttpServer::readable(int socket) const
{
    pollfd fds[2] = {{socket, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // POLLHUP counts as readable, so when a client has hung up, recv returns 0 and the read ends.
    return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP));
}

void ScriptedHttpServer::serve()
{
    while (readable(listener_)) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket >= 0) {
            answer(socket);
            ::close(socket);
        }
    }
}

void ScriptedHttpServer::answer(int socket)
{
    std::string received;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = readable(socket) ? ::recv(socket, buffer, sizeof buffer, 0) : 0;
        if (n <= 0) {
            return;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    const std::string head = received.substr(0, headEnd + 2);
    Request request;
    const size_t space = head.find(' ');
    request.method = head.substr(0, space);
    request.target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    // The handler runs before the body is read, so it sees only method and target. From "PROPFIND
    // /dav/ HTTP/1.1" these are "PROPFIND" and "/dav/".
    Response response = handler_(request);
    if (response.action == Action::Close) {
        return;
    }
    const size_t length = ContentLength(head);
    request.body = received.substr(headEnd + 4);
    while (request.body.size() < length) {
        const ssize_t n = readable(socket) ? ::recv(socket, buffer, sizeof buffer, 0) : 0;
        if (n <= 0) {
            return;
        }
        request.body.append(buffer, static_cast<size_t>(n));
    }
    if (response.action == Action::Hang) {
        readable(socket);
        return;
    }
    WriteAll(socket, response.bytes);
}
