/*
 * Wraps an HTTP client in the few WebDAV requests sync uses: GET, conditional and plain PUT, a
 * depth-1 PROPFIND and MKCOL, each aimed at a name under the account's folder. Send builds every
 * request with the account's credentials and turns transport errors into TSyncError. Each public
 * method then maps status codes to its own result. Some codes are ordinary answers (a missing
 * file, a lost race, an existing folder), and the rest become failures through Fail. DavListing
 * parses the PROPFIND multistatus body into file names with their ETags.
 */
#include "sync/WebDavClient.h"

#include <QUrl>
#include <QXmlStreamReader>

#include "sync/SyncRecord.h"

namespace {

const QString kDav = QStringLiteral("DAV:");

// Maps a status to a reason shown to the reader. A code without its own message reads as a server
// error at 500 and above, and as a bare status number below that.
QString StatusReason(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("用户名或密码不对");
    case 403:
        return QStringLiteral("服务器不允许访问这个文件夹");
    case 507:
        return QStringLiteral("服务器空间已满");
    case 409:
        return QStringLiteral("服务器上的文件夹不存在");
    default:
        return status >= 500 ? QStringLiteral("服务器出错（%1）").arg(status)
                             : QStringLiteral("服务器回答 %1").arg(status);
    }
}

[[noreturn]] void Fail(int status)
{
    throw TSyncError(StatusReason(status));
}

bool Success(int status)
{
    // Any 2xx counts, so 200, 201 and 204 from a PUT or MKCOL all succeed.
    return status >= 200 && status <= 299;
}

// The last segment of an href, decoded, and whether it names a folder.
QString NameOf(const QString& href)
{
    // Decoding lets a percent-encoded href match the plain names callers use. Example:
    // "/dav/books/a%20b.json" gives "a b.json", and "/dav/books/" loses its slash and gives
    // "books".
    QString path = QUrl(href).path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // With no slash left, lastIndexOf gives -1 and mid(0) returns the whole path. An empty path
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One <response> of a multistatus: its href, its ETag, whether it is a
// collection.
struct TEntry {
    QString Href;
    QByteArray ETag;
    bool Collection = false;
};

} // namespace

std::map<QString, QByteArray> DavListing(const QByteArray& body)
{
    std::map<QString, QByteArray> files;
    QXmlStreamReader xml(body);
    TEntry entry;
    bool inResponse = false;
    bool sawMultistatus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only elements in the DAV: namespace count, whatever prefix the server binds to it.
        if (xml.isStartElement() && xml.namespaceUri() == kDav) {
            const auto name = xml.name();
            if (name == QLatin1String("multistatus")) {
                sawMultistatus = true;
            } else if (name == QLatin1String("response")) {
                // Resetting at each response keeps an ETag or collection flag from carrying over
                // from the one before.
                entry = {};
                inResponse = true;
            } else if (inResponse && name == QLatin1String("href")) {
                // readElementText reads through the element's end tag, so the loop never sees that
                // end.
                entry.Href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inResponse && name == QLatin1String("getetag")) {
                entry.ETag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toUtf8();
            } else if (inResponse && name == QLatin1String("collection")) {
                entry.Collection = true;
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == kDav && xml.name() == QLatin1String("response")) {
            inResponse = false;
            const QString file = NameOf(entry.Href);
            // The listed folder itself comes back as a collection and is left out along with any
            // subfolders. An entry without getetag is kept with an empty ETag.
            if (!entry.Collection && !file.isEmpty()) {
                // A later response with the same decoded name overwrites the earlier one.
                files[file] = entry.ETag;
            }
        }
    }
    // A body that parses but holds no multistatus, such as an HTML page, is refused rather than
    // read as an empty listing.
    if (xml.hasError() || !sawMultistatus) {
        throw TSyncError(QStringLiteral("服务器的回答无法识别"));
    }
    return files;
}

TWebDavClient::TWebDavClient(TSyncAccount account)
    : FAccount(std::move(account))
    , FHttp(std::make_unique<THttpClient>())
{
    // The URL is checked once here, so every later request starts from an http or https address
    // that has a host.
    const QUrl url(FAccount.Url.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty()) {
        throw TSyncError(QStringLiteral("同步地址要以 http:// 或 https:// 开头"));
    }
    // These defaults hold until SetTimeouts replaces the two timeouts.
    FHttp->ConnectTimeoutMs = 5'000;
    FHttp->TimeoutMs = 20'000;
    FHttp->MaxBodySize = 8 * 1024 * 1024;
}

TWebDavClient::~TWebDavClient() = default;

void TWebDavClient::SetTimeouts(int connectMs, int totalMs)
{
    FHttp->ConnectTimeoutMs = connectMs;
    FHttp->TimeoutMs = totalMs;
}

void TWebDavClient::Cancel()
{
    FHttp->Cancel();
}

QString TWebDavClient::Address(const QString& name) const
{
    QString base = FAccount.Url.trimmed();
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    QStringList segments;
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return base + segments.join(QLatin1Char('/'));
}

THttpReply TWebDavClient::Send(const QByteArray& method, const QString& name, const QByteArray& body,
                               QList<QByteArray> headers)
{
    THttpRequest request;
    request.Method = method;
    request.Url = Address(name);
    request.Headers = std::move(headers);
    request.Body = body;
    request.User = FAccount.User;
    request.Password = FAccount.Password;
    try {
        return FHttp->Send(request);
    } catch (const THttpError& e) {
        throw TSyncError(QString::fromUtf8(e.what()));
    }
}

std::optional<TDavFile> TWebDavClient::Get(const QString& name)
{
    THttpReply reply = Send("GET", name);
    if (reply.Status == 404 || reply.Status == 410) {
        return std::nullopt;
    }
    if (!Success(reply.Status)) {
        Fail(reply.Status);
    }
    return TDavFile{std::move(reply.Body), std::move(reply.ETag)};
}

TWebDavClient::TPutResult TWebDavClient::Put(const QString& name, const QByteArray& body, const QByteArray& version)
{
    // An empty version asks for creation only, which the server refuses with 412 when the file
    // exists. Otherwise If-Match makes it refuse with 412 when the ETag has moved on.
    const QByteArray condition = version.isEmpty() ? QByteArray("If-None-Match: *") : "If-Match: " + version;
    const THttpReply reply = Send("PUT", name, body, {"Content-Type: application/json; charset=utf-8", condition});
    // 412 is the lost race. It returns Written false instead of throwing, so the caller can read
    // again and merge.
    if (reply.Status == 412) {
        return {};
    }
    if (!Success(reply.Status)) {
        Fail(reply.Status);
    }
    // The ETag is empty when the reply carries none.
    return {true, reply.ETag};
}

void TWebDavClient::Replace(const QString& name, const QByteArray& body)
{
    // Without a condition header the server overwrites whatever is there.
    const THttpReply reply = Send("PUT", name, body, {"Content-Type: application/json; charset=utf-8"});
    if (!Success(reply.Status)) {
        Fail(reply.Status);
    }
}

std::optional<std::map<QString, QByteArray>> TWebDavClient::List(const QString& folder)
{
    static const QByteArray kAsk = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/><D:resourcetype/></D:prop>"
                                   "</D:propfind>";
    // The trailing slash addresses the folder as a collection. Depth 1 asks for the folder and its
    // direct children only.
    const THttpReply reply =
        Send("PROPFIND", folder + QLatin1Char('/'), kAsk, {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    if (reply.Status == 404) {
        return std::nullopt;
    }
    // Only 207 carries a listing, so even another 2xx answer fails here.
    if (reply.Status != 207) {
        Fail(reply.Status);
    }
    return DavListing(reply.Body);
}

void TWebDavClient::MakeFolder(const QString& folder)
{
    // Sent with a trailing slash, as List does, so both address the folder the same way.
    const THttpReply reply = Send("MKCOL", folder + QLatin1Char('/'));
    // 405: the folder is there already.
    if (!Success(reply.Status) && reply.Status != 405) {
        Fail(reply.Status);
    }
}
