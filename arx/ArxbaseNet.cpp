/*
 * Probes whether an address's host, or the proxy the environment names for it, accepts a TCP
 * connection, and checks web addresses through the platform layer; the two probe names share one
 * helper.
 */
#include "arx/Arxbase.h"

#include <QUrl>

#include "platform/ProxyEnvironment.h"
#include "platform/TcpProbe.h"
#include "platform/WebAddress.h"

namespace arx {
namespace {

constexpr int kConnectTimeoutMs = 5000;

bool HostAnswers(const QString& Url) noexcept
{
    try {
        const QUrl url(Url.contains(QLatin1String("://")) ? Url : QStringLiteral("http://") + Url);
        const QString scheme = url.scheme().toLower();
        int defaultPort = 0;
        if (scheme == QLatin1String("http")) {
            defaultPort = 80;
        } else if (scheme == QLatin1String("https")) {
            defaultPort = 443;
        } else {
            return false;
        }
        if (url.host().isEmpty()) {
            return false;
        }
        // A proxy replaces the target entirely: its host and port are probed instead.
        if (const auto proxy = platform::proxyFor(url)) {
            return platform::canConnect(proxy->host, proxy->port, kConnectTimeoutMs);
        }
        // port() falls back to the scheme's default when the address names none.
        return platform::canConnect(url.host(), url.port(defaultPort), kConnectTimeoutMs);
    } catch (...) {
        return false;
    }
}

} // namespace

bool CheckInternetConnection(const QString& Url)
{
    return HostAnswers(Url);
}

bool CheckNetPass(const QString& Url)
{
    return HostAnswers(Url);
}

bool IsWebAddress(const QString& Url)
{
    return platform::isWebAddress(Url);
}

} // namespace arx
