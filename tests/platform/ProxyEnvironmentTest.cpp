/*
 * Checks which proxy platform::proxyFor picks for a URL from the proxy environment variables.
 * ProxyVariables clears all eight variables, sets those a case gives, and on destruction puts each
 * back to its saved value or unsets it, so no case leaks into the next one or into the rest of the
 * run. An empty host with port 0 stands for a direct connection.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/ProxyEnvironment.h"

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets exactly the given proxy variables for its lifetime.
class ProxyVariables {
public:
    explicit ProxyVariables(const std::map<std::string, QByteArray>& values)
    {
        for (const char* name : kProxyVariables) {
            // nullopt marks an unset variable, keeping it apart from one that is set but empty, so
            // the destructor can restore either state.
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        for (const auto& [name, value] : values) {
            qputenv(name.c_str(), value);
        }
    }
    ~ProxyVariables()
    {
        for (const auto& [name, value] : saved_) {
            // The destructor reads only saved_, so variables a case added outside the eight listed
            // names would not be cleared.
            value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

TEST(ProxyEnvironment, ChoosesTheProxyAsTheHttpClientDoes)
{
    const struct {
        const char* url;
        std::map<std::string, QByteArray> variables;
        QString host; // empty: direct
        int port;
    } cases[] = {
        {"http://www.site.example.com/ver.php", {{"http_proxy", "127.0.0.1:3128"}}, "127.0.0.1", 3128},
        {"http://www.site.example.com/", {{"http_proxy", "http://proxy.lan/"}}, "proxy.lan", 1080},
        {"http://www.site.example.com/", {{"HTTP_PROXY", "proxy.lan:8080"}}, "", 0},
        {"https://www.site.example.com/", {{"http_proxy", "proxy.lan:8080"}}, "", 0},
        {"https://www.site.example.com/", {{"HTTPS_PROXY", "proxy.lan:8443"}}, "proxy.lan", 8443},
        {"http://www.site.example.com/", {{"ALL_PROXY", "proxy.lan:9"}}, "proxy.lan", 9},
        {"http://www.site.example.com/", {{"http_proxy", "p:1"}, {"no_proxy", "*"}}, "", 0},
        {"http://www.site.example.com/", {{"http_proxy", "p:1"}, {"NO_PROXY", "other.org, .example.com"}}, "", 0},
        {"http://example.com/", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "", 0},
        {"http://badexample.com/", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "p", 1},
        {"http://www.site.example.com/", {}, "", 0},
    };
    for (const auto& c : cases) {
        const ProxyVariables variables(c.variables);
        const auto proxy = platform::proxyFor(QUrl(QString::fromLatin1(c.url)));
        // A missing proxy is turned into an empty host and port 0, matching how the table writes a
        // direct connection.
        EXPECT_EQ(proxy ? proxy->host : QString(), c.host) << c.url;
        EXPECT_EQ(proxy ? proxy->port : 0, c.port) << c.url;
    }
}

} // namespace
