/*
 * Accepts only a strictly parsed address whose scheme is http or https, in any case, with a host.
 */
#include "platform/WebAddress.h"

#include <QUrl>

namespace platform {

bool isWebAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}

} // namespace platform
