#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

template <class TOwner>
class TReplyLink;

// Asks the maker's update service whether a newer release exists and, if
// so, offers to open the product's page. Knows nothing of the product: the
// owner sets the properties.
class TArxCheckUpdate : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TArxCheckUpdate(QObject* owner = nullptr);
    // A request still under way is cancelled; its answer is never looked at.
    ~TArxCheckUpdate() override;

    QString ID;
    QString Version;
    // The question; empty means "有新版本软件是否查看？".
    QString Message;
    QString Url;
    QString Goto;
    // Called, with a null sender, instead of the question.
    TNotifyEvent OnNewVersion;

    // Url + "?id=" + ID + "&&ver=" + Version, joined as they stand.
    QString RequestUrl() const;

    // Sends the request on a worker thread and returns at once, so the
    // window never freezes on a slow server. The answer is compared on this
    // object's thread: exactly "1" calls OnNewVersion or ShowMsg. A failed
    // request is silent.
    void Execute();
    // Asks the user; OK opens Goto when it is a web address.
    void ShowMsg();

signals:
    // After each Execute's answer (or failure) has been dealt with.
    void Finished();

private:
    static void Request(TReplyLink<TArxCheckUpdate>& Link, const QString& Url);
    void Answered(const QString& Body);

    std::shared_ptr<TReplyLink<TArxCheckUpdate>> FLink;
};
