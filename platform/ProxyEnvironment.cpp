/*
 * Picks the proxy for a URL from environment variables. The scheme decides which variables are
 * read first, and all_proxy fills in when they are empty. The no_proxy list can exempt the host. A
 * proxy that remains is parsed into a host and port.
 */
#include "platform/ProxyEnvironment.h"

#include <QByteArray>
#include <QStringList>

namespace platform {
namespace {

// libcurl's port for a proxy address that names none.
constexpr int kDefaultProxyPort = 1080;

// Returns the first named variable whose trimmed value is non-empty, so a variable set to blanks
// counts as unset and an earlier name wins over a later one.
QString firstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

bool exempted(const QString& host)
{
    const QString list = firstSet({"no_proxy", "NO_PROXY"});
    for (QString entry : list.split(u',', Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        // A leading dot is dropped, so entry .lan matches lan and box.lan but not mylan; a lone *
        // exempts every host.
        if (entry.startsWith(u'.')) {
            entry.remove(0, 1);
        }
        if (entry == QLatin1String("*") || host == entry || host.endsWith(u'.' + entry)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<HostPort> proxyFor(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    QString proxy;
    if (scheme == QLatin1String("http")) {
        // Only the lower-case name: a CGI program gets HTTP_PROXY from the
        // request's own "Proxy:" header.
        proxy = firstSet({"http_proxy"});
    } else if (scheme == QLatin1String("https")) {
        proxy = firstSet({"https_proxy", "HTTPS_PROXY"});
    }
    if (proxy.isEmpty()) {
        proxy = firstSet({"all_proxy", "ALL_PROXY"});
    }
    if (proxy.isEmpty() || exempted(url.host().toLower())) {
        return std::nullopt;
    }
    // A proxy given without a scheme, such as host:3128, is read as http so QUrl can split host
    // and port; a missing port becomes 1080.
    const QUrl address(proxy.contains(QLatin1String("://")) ? proxy : QStringLiteral("http://") + proxy);
    if (address.host().isEmpty()) {
        return std::nullopt;
    }
    return HostPort{address.host(), address.port(kDefaultProxyPort)};
}

} // namespace platform
