/*
 * Fetches a page on a detached worker thread, decodes and sizes it there, and hands the result
 * back to the widget through a shared reply link. Each Navigate raises a generation counter, and
 * Arrived drops any result whose generation is stale, so only the latest request is shown. The
 * destructor calls Forget on the link, which the worker still holds after the widget is gone.
 * Clicked links are resolved against the current address and passed on only when they are web
 * addresses.
 */
#include "platform/widgets/WebPage.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "platform/MarkedText.h"
#include "platform/PageText.h"
#include "platform/ReplyLink.h"
#include "platform/WebAddress.h"
#include "platform/widgets/Shell.h"

namespace {

// A news page is a few kilobytes; a server that sends more is not sending
// a news page.
constexpr qint64 kMaxPageSize = 4 * 1024 * 1024;
// What a page beyond the rich-text bounds shows of its text: laying out
// more would hold the window as long as the page it replaces.
constexpr qsizetype kMaxPlainText = 16 * 1024;
constexpr int kMaxPlainLines = 1000;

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
    // The generation is taken before the fetch starts, so a result from an earlier call compares
    // unequal in Arrived and is discarded.
    const int generation = ++FGeneration;
    FAddress = QUrl(Url);
    clear();
    if (Url.isEmpty()) {
        emit Navigated(false);
        return;
    }
    // The worker captures its own copy of the shared link, not this, so it never holds the widget
    // pointer directly.
    auto fetch = [link = FLink, generation, Url] {
        TPage page;
        bool ok = false;
        try {
            THttpClient client;
            client.MaxBodySize = kMaxPageSize;
            const THttpCancelGroup::TMember member(link->Requests, client);
            page = Prepare(DecodePage(client.Get(Url)));
            ok = true;
        } catch (...) {
            // An unreachable page is an empty page; nobody is told more.
        }
        link->Post([generation, ok, page](TWebPage* owner) { owner->Arrived(generation, ok, page); });
    };
    try {
        // If the thread cannot start, Navigated(false) is still emitted, so this navigation also
        // ends with the signal.
        std::thread(std::move(fetch)).detach();
    } catch (const std::system_error&) {
        emit Navigated(false);
    }
}

TWebPage::TPage TWebPage::Prepare(const QString& Html)
{
    if (platform::pageWithinBounds(Html)) {
        return {true, Html};
    }
    QString text = platform::pagePlainText(Html);
    qsizetype cut = std::min(text.size(), kMaxPlainText);
    // Walks newlines that fall before cut; if the 1000th one (line index 999) lies before cut, the
    // cut moves there. E.g. 20,000 characters of 10-character lines: the 1000th newline is at
    // index 9999, below 16,384, so 1000 lines are kept and the ellipsis added.
    for (qsizetype line = 0, at = -1; line < kMaxPlainLines; ++line) {
        at = text.indexOf(u'\n', at + 1);
        if (at < 0 || at >= cut) {
            break;
        }
        if (line == kMaxPlainLines - 1) {
            cut = at;
        }
    }
    if (cut < text.size()) {
        text.truncate(cut);
        text += QStringLiteral("……");
    }
    return {false, text};
}

void TWebPage::Show(const TPage& Page)
{
    if (Page.Rich) {
        setHtml(Page.Text);
    } else {
        setPlainText(Page.Text);
    }
}

void TWebPage::Arrived(int Generation, bool Ok, const TPage& Page)
{
    if (Generation != FGeneration) {
        return;
    }
    if (Ok) {
        Show(Page);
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
    // Relative links resolve against the address of the last Navigate; anything that is not a web
    // address, such as a local file link, is dropped without notice.
    const QUrl target = FAddress.resolved(Link);
    if (platform::isWebAddress(target.toString())) {
        platform::shellOpen(target.toString());
    }
}
