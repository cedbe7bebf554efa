#include "arx/net/widgets/Arxcheckupdate.h"

#include "arx/Arxbase.h"
#include "arx/Arxthread.h"
#include "arx/widgets/Arxbaseui.h"
#include "platform/HttpCancelGroup.h"
#include "platform/HttpClient.h"
#include "platform/ReplyLink.h"

namespace {

const QString kNewVersionQuestion = QStringLiteral("有新版本软件是否查看？");
const QString kAskCaption = QStringLiteral("询问");

} // namespace

TArxCheckUpdate::TArxCheckUpdate(QObject* owner)
    : QObject(owner)
    , FLink(std::make_shared<TReplyLink<TArxCheckUpdate>>(this))
{
}

TArxCheckUpdate::~TArxCheckUpdate()
{
    FLink->Forget();
}

QString TArxCheckUpdate::RequestUrl() const
{
    return Url + QStringLiteral("?id=") + ID + QStringLiteral("&&ver=") + Version;
}

void TArxCheckUpdate::Execute()
{
    CreateArxThread([link = FLink, url = RequestUrl()] { Request(*link, url); }, false);
}

void TArxCheckUpdate::Request(TReplyLink<TArxCheckUpdate>& Link, const QString& Url)
{
    QString body;
    try {
        THttpClient client;
        const THttpCancelGroup::TMember member(Link.Requests, client);
        body = client.GetText(Url);
    } catch (...) {
        // No answer is no newer version.
    }
    Link.Post([body](TArxCheckUpdate* owner) { owner->Answered(body); });
}

void TArxCheckUpdate::Answered(const QString& Body)
{
    try {
        // Exactly "1": not trimmed, so "1" with a line break is no newer
        // version.
        if (Body == QLatin1String("1")) {
            if (OnNewVersion) {
                OnNewVersion(nullptr);
            } else {
                ShowMsg();
            }
        }
    } catch (...) {
        // Nobody waits for the check; what went wrong is not the user's
        // business.
    }
    emit Finished();
}

void TArxCheckUpdate::ShowMsg()
{
    const QString question = Message.isEmpty() ? kNewVersionQuestion : Message;
    if (!arx::AskBox(question, kAskCaption)) {
        return;
    }
    // Goto is a build value, but the desktop's "open" runs programs as
    // readily as it shows pages: only a web address is handed on.
    if (arx::IsWebAddress(Goto)) {
        arx::ShellOpen(Goto);
    }
}
