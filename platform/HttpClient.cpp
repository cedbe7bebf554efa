#include "platform/HttpClient.h"

#include <curl/curl.h>

#include "platform/MarkedText.h"

namespace {

struct TBodySink {
    QByteArray Body;
    qint64 Limit = 0;
    bool OverLimit = false;
};

void InitCurlOnce()
{
    // Once per process and never cleaned up: a worker thread may still be
    // in a request while the program ends.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        throw THttpError(QStringLiteral("无法启动网络功能：%1").arg(QString::fromUtf8(curl_easy_strerror(init))), 0);
    }
}

size_t AppendToBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TBodySink*>(user);
    const size_t bytes = size * count;
    if (sink->Body.size() + static_cast<qint64>(bytes) > sink->Limit) {
        sink->OverLimit = true;
        return 0; // ends the transfer with a write error
    }
    sink->Body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// libcurl asks this at least about once a second, even while nothing
// arrives; a nonzero answer ends the transfer.
int AbortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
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
        return QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    }
}

QString StatusReason(long status)
{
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
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(client.MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, client.UserAgent.constData());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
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
    InitCurlOnce();
    FCurl = std::make_unique<TCurl>();
    if (!FCurl->Handle) {
        throw THttpError(QStringLiteral("无法启动网络功能"), 0);
    }
}

THttpClient::~THttpClient() = default;

QByteArray THttpClient::Get(const QString& Url)
{
    CURL* curl = FCurl->Handle;
    TBodySink sink;
    sink.Limit = MaxBodySize;
    char detail[CURL_ERROR_SIZE] = {};
    if (FCancelled) {
        throw RequestError(Url, Reason(CURLE_ABORTED_BY_CALLBACK, detail), 0);
    }
    Prepare(curl, *this, Url, sink, detail, FCancelled);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (sink.OverLimit || code == CURLE_FILESIZE_EXCEEDED) {
        throw RequestError(Url, QStringLiteral("回答超过 %1 字节").arg(MaxBodySize), 0);
    }
    if (code != CURLE_OK) {
        throw RequestError(Url, Reason(code, detail), 0);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        throw RequestError(Url, StatusReason(status), static_cast<int>(status));
    }
    return std::move(sink.Body);
}

void THttpClient::Cancel()
{
    FCancelled = true;
}

QString THttpClient::GetText(const QString& Url)
{
    return platform::decodeMarkedText(Get(Url)).Text;
}
