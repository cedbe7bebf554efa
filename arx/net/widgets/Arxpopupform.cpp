#include "arx/net/widgets/Arxpopupform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/widgets/WebPage.h"

namespace {

const QString kNewsCaption = QStringLiteral("网站新闻");
const QString kMsgCaption = QStringLiteral("消息");

QString withLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    return text;
}

} // namespace

QPoint PopupFormPosition(const QRect& Available, const QSize& FrameSize)
{
    return QPoint(Available.x() + Available.width() - FrameSize.width(),
                  Available.y() + Available.height() - FrameSize.height());
}

TArxCustomPopupForm::TArxCustomPopupForm(QObject* owner)
    : QObject(owner)
{
}

TArxCustomPopupForm::~TArxCustomPopupForm()
{
    // Closed while this object is still whole: destroying a shown window
    // sends it events this object watches.
    for (int i = 0; i < FForms.Count(); ++i) {
        FForms.Get(i)->removeEventFilter(this);
    }
    FForms.Clear();
}

void TArxCustomPopupForm::Execute()
{
    if (!FOnPopupForm) {
        return;
    }
    QWidget* form = nullptr;
    FOnPopupForm(this, form);
    if (!form) {
        return;
    }
    if (!QGuiApplication::primaryScreen()) {
        delete form;
        return;
    }
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(FormWidth, FormHeight);
    PlaceInCorner(form);
    form->installEventFilter(this);
    FForms.Add(form);
    form->show();
    // The frame the desktop draws around the window is known only once it
    // is shown; the corner is the frame's.
    PlaceInCorner(form);
}

void TArxCustomPopupForm::PlaceInCorner(QWidget* Form)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    Form->move(PopupFormPosition(available, Form->frameGeometry().size()));
}

bool TArxCustomPopupForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Close) {
        // The window's own handler may still refuse the close; only a
        // window that is gone from the screen afterwards counts as closed.
        QPointer<QWidget> form(qobject_cast<QWidget*>(Watched));
        QMetaObject::invokeMethod(
            this,
            [this, form] {
                if (form && !form->isVisible()) {
                    FormClose(form);
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(Watched, Event);
}

void TArxCustomPopupForm::FormClose(QWidget* Sender)
{
    if (FForms.Extract(Sender)) {
        Sender->removeEventFilter(this);
        Sender->deleteLater();
    }
}

QWidget* TArxCustomPopupForm::FormAround(QWidget* Control)
{
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    Control->setParent(form);
    layout->addWidget(Control);
    form->setWindowTitle(Caption);
    // Owned as if this component were its parent, which a window cannot
    // have: destroyed with the component unless it is gone before.
    connect(this, &QObject::destroyed, form, [form] { delete form; });
    return form;
}

TArxPopupForm::TArxPopupForm(QObject* owner)
    : TArxCustomPopupForm(owner)
{
}

TArxPopupNewsForm::TArxPopupNewsForm(QObject* owner)
    : TArxCustomPopupForm(owner)
{
    Caption = kNewsCaption;
    FOnPopupForm = [this](QObject* sender, QWidget*& userForm) { PopupForm(sender, userForm); };
}

void TArxPopupNewsForm::PopupForm(QObject* sender, QWidget*& userForm)
{
    Q_UNUSED(sender);
    auto* page = new TWebPage;
    page->setObjectName(QStringLiteral("WebNews"));
    userForm = FormAround(page);
    page->Navigate(Url);
}

TArxPopupMsgForm::TArxPopupMsgForm(QObject* owner)
    : TArxCustomPopupForm(owner)
{
    Caption = kMsgCaption;
    FOnPopupForm = [this](QObject* sender, QWidget*& userForm) { PopupForm(sender, userForm); };
}

void TArxPopupMsgForm::PopupForm(QObject* sender, QWidget*& userForm)
{
    Q_UNUSED(sender);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("MemoMsg"));
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(withLineFeeds(Msg));
    userForm = FormAround(memo);
}
