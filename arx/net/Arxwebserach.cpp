/*
 * Builds search-result addresses by appending the query to a fixed prefix. The text goes through
 * encodeAnsi, is percent-encoded by arx::UrlEncode, and is then widened from Latin-1, which
 * changes nothing because the encoded result is plain ASCII.
 */
#include "arx/net/Arxwebserach.h"

#include "arx/Arxbase.h"
#include "platform/CodePage.h"

// "&&" before q is how the search partner has always been sent its query.
const QString TArxWebSerach::FGoogleURL =
    QStringLiteral("http://www.google.com/search?hl=zh-CN&client=pub-mozhou-reader&&q=");
const QString TArxWebSerach::FBaiDuURL = QStringLiteral("http://www.baidu.com/s?wd=");
const QString TArxWebSerach::FTaoBaoURL =
    QStringLiteral("http://tao.mozhou.example.com/tksEncrypt.php?pid=mm_mozhou_reader&q=");

QString TArxWebSerach::Google(const QString& Text) const
{
    return WebSerach(FGoogleURL, Text);
}

QString TArxWebSerach::BaiDu(const QString& Text) const
{
    return WebSerach(FBaiDuURL, Text);
}

QString TArxWebSerach::TaoBao(const QString& Text) const
{
    return WebSerach(FTaoBaoURL, Text);
}

QString TArxWebSerach::WebSerach(const QString& Url, const QString& Text) const
{
    return Url + QString::fromLatin1(arx::UrlEncode(platform::encodeAnsi(Text)));
}
