#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

#include "arx/Arxitems.h"

class QWidget;

// Where a popup window goes: its bottom-right corner on the bottom-right
// corner of the desktop's available area, the screen less its panels. A
// taskbar at the bottom has the window sit right on it; panels at the top
// or the sides, or none, still leave it wholly on the screen.
QPoint PopupFormPosition(const QRect& Available, const QSize& FrameSize);

// Shows small notification windows in the corner of the primary screen.
// The window itself comes from a factory; every window shown stays in the
// open-window list, which owns it, until the user closes it or this
// component ends. Windows are not closed on a timer.
class TArxCustomPopupForm : public QObject {
    Q_OBJECT
public:
    // Builds the window to show and sets userForm to it; leaving it null
    // shows nothing.
    using TPopupFormEvent = std::function<void(QObject* Sender, QWidget*& userForm)>;

    explicit TArxCustomPopupForm(QObject* owner = nullptr);
    // Closes every window still open.
    ~TArxCustomPopupForm() override;

    // The size of every window shown, without the desktop's frame.
    int FormWidth = 250;
    int FormHeight = 200;
    // The title the news and message windows get.
    QString Caption;

    // Builds one window through the factory and shows it, not modally, at
    // the corner; every window goes to the same place, the newest on top.
    void Execute();
    // A window the user has closed leaves the list and is released once its
    // close has been processed; others are ignored.
    void FormClose(QWidget* Sender);

    const arx::TItems<QWidget>& OpenForms() const { return FForms; }

protected:
    TPopupFormEvent FOnPopupForm;
    // A window titled Caption that Control fills, owned by this component as
    // the factories' windows are.
    QWidget* FormAround(QWidget* Control);

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    static void PlaceInCorner(QWidget* Form);

    arx::TItems<QWidget> FForms;
};

// The popup whose owner builds the window.
class TArxPopupForm : public TArxCustomPopupForm {
    Q_OBJECT
public:
    explicit TArxPopupForm(QObject* owner = nullptr);

    TPopupFormEvent& OnPopupForm = FOnPopupForm;
};

// Site news: a window showing the page at Url, captioned "网站新闻".
class TArxPopupNewsForm : public TArxCustomPopupForm {
    Q_OBJECT
public:
    explicit TArxPopupNewsForm(QObject* owner = nullptr);

    QString Url;

    // A window whose page window, named "WebNews", fills it and loads Url.
    void PopupForm(QObject* sender, QWidget*& userForm);
};

// A text message: a window with an editable text box, named "MemoMsg",
// holding Msg; captioned "消息".
class TArxPopupMsgForm : public TArxCustomPopupForm {
    Q_OBJECT
public:
    explicit TArxPopupMsgForm(QObject* owner = nullptr);

    QString Msg;

    void PopupForm(QObject* sender, QWidget*& userForm);
};
