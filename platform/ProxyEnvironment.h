#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

struct HostPort {
    QString host;
    int port = 0;
};

// The proxy a request for url goes through, chosen from the environment as
// libcurl chooses it (http_proxy; https_proxy or HTTPS_PROXY; then
// all_proxy or ALL_PROXY; no_proxy or NO_PROXY exempts hosts), or nothing
// when it goes direct. A check of whether a site can be reached must knock
// where the request will, or a reader behind a proxy is never online.
std::optional<HostPort> proxyFor(const QUrl& url);

} // namespace platform
