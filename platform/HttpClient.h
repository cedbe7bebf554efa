#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <stdexcept>

// Why a request gave no body: the HTTP status the server answered with, or
// 0 when no answer came (no connection, time-out, body too large, an
// address we do not fetch). what() says it in the user's language.
class THttpError : public std::runtime_error {
public:
    THttpError(const QString& Message, int Status);
    int Status() const { return FStatus; }

private:
    int FStatus;
};

// A request of any method, for protocols over HTTP such as WebDAV.
struct THttpRequest {
    QByteArray Method = "GET";
    QString Url;
    QList<QByteArray> Headers; // whole lines, "Name: value"
    QByteArray Body;
    // Basic authentication when User is not empty.
    QString User;
    QString Password;
};

// What the server answered, whatever its status.
struct THttpReply {
    int Status = 0;
    QByteArray Body;
    QByteArray ETag; // as the server wrote it, quotes and all; empty when none
};

// One blocking HTTP GET at a time, on libcurl. Only http and https
// addresses are fetched, redirects are not followed, and only a 2xx answer
// counts: anything else throws THttpError. Every request ends within
// TimeoutMs. A client belongs to one thread at a time; clients on different
// threads are independent.
class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    int ConnectTimeoutMs = 10'000;
    int TimeoutMs = 30'000;
    // A body longer than this fails the request instead of filling memory.
    qint64 MaxBodySize = 16 * 1024 * 1024;
    QByteArray UserAgent;

    // The body of a 2xx answer to a GET of Url, a full address.
    QByteArray Get(const QString& Url);
    // The same body as text, decoded as a text file is (byte-order mark, or
    // else code page 936).
    QString GetText(const QString& Url);
    // The answer to any request, of any status: THttpError only when no
    // answer came, within the same limits as Get.
    THttpReply Send(const THttpRequest& request);

    // May be called from any thread: the request under way ends within about
    // a second, and every later one at once, with THttpError. A window that
    // closes while its request still runs need not wait for the time-out.
    void Cancel();

private:
    struct TCurl;
    std::unique_ptr<TCurl> FCurl;
    std::atomic<bool> FCancelled{false};
};
