/*
 * Runs blocking HTTP requests on one libcurl easy handle per client. Send resets the handle, sets
 * every option through Prepare and TRequestOptions, performs the transfer and turns each failure
 * into a THttpError; Get adds the 2xx check and GetText decodes that body. The body and ETag
 * collect in a TBodySink on Send's stack, capped at MaxBodySize, and the client's atomic flag is
 * polled during the transfer to end it.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include "platform/MarkedText.h"

namespace {

// Shared by the write and header callbacks of a single transfer.
struct TBodySink {
    QByteArray Body;
    qint64 Limit = 0;
    bool OverLimit = false;
    QByteArray ETag;
};

void InitCurlOnce()
{
    // Once per process and never cleaned up: a worker thread may still be
    // in a request while the program ends.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The static holds the first result, so a failed init makes every later client throw the same
    // error.
    if (init != CURLE_OK) {
        throw THttpError(QStringLiteral("无法启动网络功能：%1").arg(QString::fromUtf8(curl_easy_strerror(init))), 0);
    }
}

size_t AppendToBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TBodySink*>(user);
    const size_t bytes = size * count;
    // E.g. Limit 100, Body 90, a 20-byte chunk: 110 exceeds it, nothing is appended, and OverLimit
    // lets Send report the size instead of a plain write error.
    if (sink->Body.size() + static_cast<qint64>(bytes) > sink->Limit) {
        sink->OverLimit = true;
        return 0; // ends the transfer with a write error
    }
    sink->Body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Each header line of the answer; an interim "100 Continue" comes first,
// so the last ETag seen is the final answer's.
size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TBodySink*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        sink->ETag.clear();
    } else if (line.size() > 5 && line.first(5).compare("etag:", Qt::CaseInsensitive) == 0) {
        sink->ETag = line.mid(5).trimmed();
    }
    return bytes;
}

// libcurl asks this at least about once a second, even while nothing
// arrives; a nonzero answer ends the transfer.
int AbortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // cancelled points at the client's FCancelled, set in Prepare.
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

QString Reason(CURLcode code, const char* detail)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("服务器没有及时回答");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接服务器");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("找不到服务器");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("只能访问 http 和 https 地址");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("地址格式不对");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("已取消");
    default:
        // detail is the error buffer libcurl fills; when it is empty the generic text for the code
        // is used.
        return QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    }
}

QString StatusReason(long status)
{
    // Redirects are not followed, so a 3xx reaches Get as a failure.
    if (status >= 300 && status < 400) {
        return QStringLiteral("服务器要求转到别的地址（%1）").arg(status);
    }
    return QStringLiteral("服务器回答 %1").arg(status);
}

THttpError RequestError(const QString& url, const QString& reason, int status)
{
    return THttpError(QStringLiteral("无法访问 %1：%2").arg(url, reason), status);
}

// Sets every option of the request anew on the easy handle.
void Prepare(CURL* curl, const THttpClient& client, const QString& Url, TBodySink& sink, char* detail,
             std::atomic<bool>& cancelled)
{
    // The reset drops every option of the previous request, such as its method, body and headers.
    curl_easy_reset(curl);
    // Addresses come from web pages and settings files; no other scheme
    // (file, ftp, …) may be fetched, so a libcurl without the switch is not
    // used at all.
    if (curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        throw RequestError(Url, QStringLiteral("网络库太旧"), 0);
    }
    curl_easy_setopt(curl, CURLOPT_URL, Url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.ConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(client.TimeoutMs));
    // Rejects a declared length over the limit before reading; bodies of unknown length are caught
    // by AppendToBody.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(client.MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, client.UserAgent.constData());
    // An empty string offers every encoding libcurl can decode, and the callbacks see the decoded
    // bytes, so MaxBodySize applies after decoding.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    // detail is a local array of Send, which unsets the pointer after the transfer.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Progress reports must be switched on, or AbortWhenCancelled is never called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
}

QByteArray DefaultUserAgent()
{
    return QByteArrayLiteral("MozhouReader/" READER_VERSION);
}

} // namespace

THttpError::THttpError(const QString& Message, int Status)
    : std::runtime_error(Message.toStdString())
    , FStatus(Status)
{
}

// Owns the easy handle; Handle is null when curl_easy_init fails, which the constructor checks.
struct THttpClient::TCurl {
    TCurl()
        : Handle(curl_easy_init())
    {
    }
    ~TCurl() { curl_easy_cleanup(Handle); }
    CURL* Handle;
};

THttpClient::THttpClient()
    : UserAgent(DefaultUserAgent())
{
    // The global init must come before the first easy handle.
    InitCurlOnce();
    FCurl = std::make_unique<TCurl>();
    if (!FCurl->Handle) {
        throw THttpError(QStringLiteral("无法启动网络功能"), 0);
    }
}

THttpClient::~THttpClient() = default;

namespace {

// The method, headers, body and credentials of a request beyond a GET.
struct TRequestOptions {
    const THttpRequest& Request;
    // The list is passed to libcurl by pointer, so it must outlive the transfer; Send keeps these
    // options alive until it returns.
    curl_slist* Headers = nullptr;
    QByteArray UserName;
    QByteArray Password;
    explicit TRequestOptions(const THttpRequest& request)
        : Request(request)
        , UserName(request.User.toUtf8())
        , Password(request.Password.toUtf8())
    {
        for (const QByteArray& line : request.Headers) {
            Headers = curl_slist_append(Headers, line.constData());
        }
        // libcurl would otherwise wait a second for a "100 Continue" some
        // servers never send.
        Headers = curl_slist_append(Headers, "Expect:");
    }
    ~TRequestOptions() { curl_slist_free_all(Headers); }
    TRequestOptions(const TRequestOptions&) = delete;
    TRequestOptions& operator=(const TRequestOptions&) = delete;

    void Apply(CURL* curl) const
    {
        if (Request.Method != "GET") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, Request.Method.constData());
        }
        // A PUT with no body still sends an empty body of size zero.
        if (!Request.Body.isEmpty() || Request.Method == "PUT") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Request.Body.constData());
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, Headers);
        // Basic authentication is set only when a user name is given.
        if (!UserName.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_USERNAME, UserName.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.constData());
        }
    }
};

} // namespace

QByteArray THttpClient::Get(const QString& Url)
{
    THttpRequest request;
    request.Url = Url;
    THttpReply reply = Send(request);
    // Any status outside 200–299 throws, keeping the status in the error.
    if (reply.Status < 200 || reply.Status > 299) {
        throw RequestError(Url, StatusReason(reply.Status), reply.Status);
    }
    return std::move(reply.Body);
}

THttpReply THttpClient::Send(const THttpRequest& request)
{
    CURL* curl = FCurl->Handle;
    TBodySink sink;
    sink.Limit = MaxBodySize;
    char detail[CURL_ERROR_SIZE] = {};
    // A cancelled client fails before touching the network, with the same reason a cancelled
    // transfer gives.
    if (FCancelled) {
        throw RequestError(request.Url, Reason(CURLE_ABORTED_BY_CALLBACK, detail), 0);
    }
    Prepare(curl, *this, request.Url, sink, detail, FCancelled);
    const TRequestOptions options(request);
    options.Apply(curl);
    const CURLcode code = curl_easy_perform(curl);
    // Both pointers refer to locals of this call, so the handle must not keep them.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // Checked before the code, since a write abort otherwise shows only as a generic write error.
    if (sink.OverLimit || code == CURLE_FILESIZE_EXCEEDED) {
        throw RequestError(request.Url, QStringLiteral("回答超过 %1 字节").arg(MaxBodySize), 0);
    }
    if (code != CURLE_OK) {
        throw RequestError(request.Url, Reason(code, detail), 0);
    }
    long status = 0;
    // The final answer's status, after any interim one.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return {static_cast<int>(status), std::move(sink.Body), std::move(sink.ETag)};
}

void THttpClient::Cancel()
{
    // The flag is never cleared, so every later Send on this client fails.
    FCancelled = true;
}

QString THttpClient::GetText(const QString& Url)
{
    // Decoded as a text file is: byte-order mark, or else code page 936.
    return platform::decodeMarkedText(Get(Url)).Text;
}
