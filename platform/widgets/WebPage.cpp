#include "platform/widgets/WebPage.h"

#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "platform/MarkedText.h"
#include "platform/ReplyLink.h"
#include "platform/WebAddress.h"
#include "platform/widgets/Shell.h"

namespace {

// A news page is a few kilobytes; a server that sends more is not sending
// a news page.
constexpr qint64 kMaxPageSize = 4 * 1024 * 1024;

bool hasByteOrderMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

} // namespace

TWebPage::TWebPage(QWidget* parent)
    : QTextBrowser(parent)
    , FLink(std::make_shared<TReplyLink<TWebPage>>(this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { FollowLink(link); });
}

TWebPage::~TWebPage()
{
    FLink->Forget();
}

QString TWebPage::DecodePage(const QByteArray& Bytes)
{
    if (hasByteOrderMark(Bytes)) {
        return platform::decodeMarkedText(Bytes).Text;
    }
    if (platform::checkUtf8(Bytes.constData(), Bytes.constData() + Bytes.size()) == platform::Utf8Check::IllFormed) {
        return platform::decodeAnsi(Bytes);
    }
    return platform::decodeUtf8(Bytes.constData(), Bytes.size());
}

void TWebPage::Navigate(const QString& Url)
{
    const int generation = ++FGeneration;
    FAddress = QUrl(Url);
    clear();
    if (Url.isEmpty()) {
        emit Navigated(false);
        return;
    }
    auto fetch = [link = FLink, generation, Url] {
        QString html;
        bool ok = false;
        try {
            THttpClient client;
            client.MaxBodySize = kMaxPageSize;
            const THttpCancelGroup::TMember member(link->Requests, client);
            html = DecodePage(client.Get(Url));
            ok = true;
        } catch (...) {
            // An unreachable page is an empty page; nobody is told more.
        }
        link->Post([generation, ok, html](TWebPage* owner) { owner->Arrived(generation, ok, html); });
    };
    try {
        std::thread(std::move(fetch)).detach();
    } catch (const std::system_error&) {
        emit Navigated(false);
    }
}

void TWebPage::Arrived(int Generation, bool Ok, const QString& Html)
{
    if (Generation != FGeneration) {
        return;
    }
    if (Ok) {
        setHtml(Html);
    }
    emit Navigated(Ok);
}

QVariant TWebPage::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(type);
    Q_UNUSED(name);
    return {};
}

void TWebPage::FollowLink(const QUrl& Link)
{
    const QUrl target = FAddress.resolved(Link);
    if (platform::isWebAddress(target.toString())) {
        platform::shellOpen(target.toString());
    }
}
