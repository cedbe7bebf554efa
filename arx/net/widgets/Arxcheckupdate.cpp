#include "arx/net/widgets/Arxcheckupdate.h"

#include <mutex>

#include "arx/Arxbase.h"
#include "arx/Arxthread.h"
#include "arx/widgets/Arxbaseui.h"
#include "platform/HttpCancelGroup.h"
#include "platform/HttpClient.h"

namespace {

const QString kNewVersionQuestion = QStringLiteral("有新版本软件是否查看？");
const QString kAskCaption = QStringLiteral("询问");

} // namespace

// Shared by the component and its request threads: the component may die
// while a request runs. A thread posts its answer only while holding the
// mutex and seeing the component alive; the destructor takes the same mutex
// to say it is gone, and Qt drops events posted to an object it destroys.
struct TArxCheckUpdate::TReplyLink {
    std::mutex Mutex;
    TArxCheckUpdate* Owner = nullptr;
    THttpCancelGroup Requests;
};

TArxCheckUpdate::TArxCheckUpdate(QObject* owner)
    : QObject(owner)
    , FLink(std::make_shared<TReplyLink>())
{
    FLink->Owner = this;
}

TArxCheckUpdate::~TArxCheckUpdate()
{
    std::lock_guard lock(FLink->Mutex);
    FLink->Owner = nullptr;
    FLink->Requests.Cancel();
}

QString TArxCheckUpdate::RequestUrl() const
{
    return Url + QStringLiteral("?id=") + ID + QStringLiteral("&&ver=") + Version;
}

void TArxCheckUpdate::Execute()
{
    CreateArxThread([link = FLink, url = RequestUrl()] { Request(*link, url); }, false);
}

void TArxCheckUpdate::Request(TReplyLink& Link, const QString& Url)
{
    QString body;
    try {
        THttpClient client;
        const THttpCancelGroup::TMember member(Link.Requests, client);
        body = client.GetText(Url);
    } catch (...) {
        // No answer is no newer version.
    }
    std::lock_guard lock(Link.Mutex);
    if (TArxCheckUpdate* owner = Link.Owner) {
        QMetaObject::invokeMethod(owner, [owner, body] { owner->Answered(body); }, Qt::QueuedConnection);
    }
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
