/*
 * Checks the search-address helpers. Three fixed address prefixes are exposed as statics, and the
 * search text is appended as percent-encoded code page 936 bytes. Every byte is escaped, plain
 * letters included.
 */
#include <gtest/gtest.h>

#include "arx/net/Arxwebserach.h"

namespace {

// The Google and Taobao prefixes are checked only by their fixed parts. Taobao's ends in a single
// "&q=", while Google's ends in "&&q=".
TEST(WebSerach, AddressesKeepTheirFixedFronts)
{
    EXPECT_TRUE(TArxWebSerach::FGoogleURL.startsWith("http://www.google.com/search?hl=zh-CN&client="));
    EXPECT_TRUE(TArxWebSerach::FGoogleURL.endsWith("&&q="));
    EXPECT_EQ(TArxWebSerach::FBaiDuURL, "http://www.baidu.com/s?wd=");
    EXPECT_TRUE(TArxWebSerach::FTaoBaoURL.startsWith("http://"));
    EXPECT_TRUE(TArxWebSerach::FTaoBaoURL.contains("/tksEncrypt.php?pid="));
    EXPECT_TRUE(TArxWebSerach::FTaoBaoURL.endsWith("&q="));
    EXPECT_FALSE(TArxWebSerach::FTaoBaoURL.endsWith("&&q="));
}

// Every byte gets upper-case hex, letters and spaces alike. A character 936 cannot hold becomes
// one '?', and the euro sign maps to a single byte.
TEST(WebSerach, TheTextIsEncodedInCodePage936)
{
    const TArxWebSerach search;
    const struct {
        QString text;
        QString query;
    } cases[] = {
        {"", ""},
        {"abc", "%61%62%63"},
        {"a b", "%61%20%62"},
        {"书", "%CA%E9"},
        {"\r\n", "%0D%0A"},
        {QStringLiteral("😀"), "%3F"},         // outside 936: one question mark
        {QStringLiteral("€"), "%80"},         // 936 as Windows has it
    };
    for (const auto& c : cases) {
        // An empty text appends nothing, so the result is the bare prefix.
        EXPECT_EQ(search.BaiDu(c.text), TArxWebSerach::FBaiDuURL + c.query) << c.text.toStdString();
    }
    // Google, TaoBao and the general WebSerach share one encoding. WebSerach appends to whatever
    // prefix it is given.
    EXPECT_EQ(search.Google("书"), TArxWebSerach::FGoogleURL + "%CA%E9");
    EXPECT_EQ(search.TaoBao("书"), TArxWebSerach::FTaoBaoURL + "%CA%E9");
    EXPECT_EQ(search.WebSerach("http://x/?q=", "书"), "http://x/?q=%CA%E9");
}

} // namespace
