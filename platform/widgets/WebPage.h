#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <memory>

template <class TOwner>
class TReplyLink;

// A window that shows a web page: the page is fetched with our HTTP client
// off the user-interface thread and shown as rich text, or as its plain
// text when it is beyond what rich text lays out at once. No script runs and
// nothing beyond the page itself is loaded (no pictures, no style sheets, no
// local files), so a page can neither hang the window nor read the disk. A
// link goes to the desktop's browser when it is a web address. An empty or
// unreachable address leaves the page empty.
class TWebPage : public QTextBrowser {
    Q_OBJECT
public:
    explicit TWebPage(QWidget* parent = nullptr);
    ~TWebPage() override;

    // Starts showing Url; an earlier page still on its way is dropped.
    void Navigate(const QString& Url);
    QUrl Address() const { return FAddress; }

    // A page fetched as bytes, as text: a byte-order mark names the
    // encoding; otherwise UTF-8 when the bytes are UTF-8, else code page 936.
    static QString DecodePage(const QByteArray& Bytes);

    // Nothing: the page's pictures, style sheets and frames stay unloaded.
    QVariant loadResource(int type, const QUrl& name) override;

    // A page as it will be shown, judged off the window's thread.
    struct TPage {
        bool Rich = false;
        QString Text;
    };
    static TPage Prepare(const QString& Html);
    void Show(const TPage& Page);

signals:
    // Every navigation ends with this, whether a page came or not.
    void Navigated(bool Shown);

private:
    void Arrived(int Generation, bool Ok, const TPage& Page);
    void FollowLink(const QUrl& Link);

    std::shared_ptr<TReplyLink<TWebPage>> FLink;
    QUrl FAddress;
    int FGeneration = 0;
};
