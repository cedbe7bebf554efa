/*
 * Tests the popup window helpers. PopupFormPosition places a window in the corner, and each popup
 * component's Execute creates a window, lists it in OpenForms and shows it. The news form loads
 * its Url into a "WebNews" page, the message form puts Msg in an editable "MemoMsg" box, and
 * TArxPopupForm asks its OnPopupForm handler for the window. A closed window leaves the list once
 * deleted, and destroying the component takes the windows still listed with it.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QKeyEvent>
#include <algorithm>
#include <memory>

#include "arx/net/widgets/Arxpopupform.h"
#include "platform/widgets/WebPage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

namespace {

// Each listed form is wrapped in a QPointer so tests can see when it has been deleted.
QList<QPointer<QWidget>> Shown(const TArxCustomPopupForm& popup)
{
    QList<QPointer<QWidget>> forms;
    for (int i = 0; i < popup.OpenForms().Count(); ++i) {
        forms << popup.OpenForms().Get(i);
    }
    return forms;
}

// Runs the event loop until the released windows are really gone.
bool Released(const QList<QPointer<QWidget>>& forms)
{
    return WaitFor([&] {
        // Posted deferred deletions are delivered on each poll, so windows released with
        // deleteLater are gone before the null check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(forms.begin(), forms.end(), [](const QPointer<QWidget>& f) { return f.isNull(); });
    });
}

// A window that will not be closed.
class Stubborn : public QWidget {
protected:
    // Ignoring the close event keeps the window open and shown.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

TEST(PopupPlacement, SitsInTheBottomRightCornerOfTheAvailableArea)
{
    const QSize frame(250, 200);
    struct Case {
        const char* layout;
        QRect available;
        QPoint topLeft;
    };
    // The frame's bottom-right meets the available area's bottom-right: left = x + width - 250 and
    // top = y + height - 200. For example (1920, 0, 1280, 994) gives 1920 + 1280 - 250 = 2950 and
    // 994 - 200 = 794.
    const QList<Case> cases = {
        {"taskbar at the bottom", {0, 0, 1920, 1040}, {1670, 840}},
        {"panel at the top", {0, 40, 1920, 1040}, {1670, 880}},
        {"panel on the left", {60, 0, 1860, 1080}, {1670, 880}},
        {"panel on the right", {0, 0, 1860, 1080}, {1610, 880}},
        {"no panel", {0, 0, 1920, 1080}, {1670, 880}},
        {"second screen with a bottom bar", {1920, 0, 1280, 994}, {2950, 794}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopupFormPosition(c.available, frame), c.topLeft) << c.layout;
    }
}

TEST(PopupForm, NewsWindowsStackInTheCornerAndLeaveTheListAsTheyClose)
{
    LocalHttpServer server;
    server.reply("/news.html", {.body = QStringLiteral("<p>新版发布</p>").toUtf8(), .contentType = "text/html"});
    auto news = std::make_unique<TArxPopupNewsForm>();
    news->Url = server.url("/news.html");
    // Three Execute calls open three windows, all placed at the same corner, one over another.
    for (int i = 0; i < 3; ++i) {
        news->Execute();
    }
    const QList<QPointer<QWidget>> forms = Shown(*news);
    ASSERT_EQ(forms.size(), 3);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPointer<QWidget>& form : forms) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), "网站新闻");
        EXPECT_EQ(form->size(), QSize(250, 200));
        // The frame geometry, decoration included, ends at the available area's bottom-right.
        EXPECT_EQ(form->frameGeometry().bottomRight(), available.bottomRight());
        auto* page = form->findChild<TWebPage*>("WebNews");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->geometry(), form->rect());
        EXPECT_TRUE(WaitFor([&] { return page->toPlainText() == "新版发布"; }, 5000));
    }

    // Closing one window removes only that one; the others stay listed and shown.
    forms[2]->close();
    EXPECT_TRUE(Released({forms[2]}));
    EXPECT_EQ(news->OpenForms().Count(), 2);
    EXPECT_TRUE(forms[1]->isVisible());

    // Destroying the component deletes the two windows still listed at once, with no event loop
    // run.
    news.reset();
    EXPECT_TRUE(forms[0].isNull());
    EXPECT_TRUE(forms[1].isNull());
}

TEST(PopupForm, MessageWindowHoldsAnEditableTextWithEveryLineBreak)
{
    TArxPopupMsgForm message;
    message.FormWidth = 300;
    // "\r\n" and "\n" each make one break, giving three blocks with no carriage return left in the
    // text.
    message.Msg = QStringLiteral("第一行\r\n第二行\n第三行");
    message.Execute();
    ASSERT_EQ(message.OpenForms().Count(), 1);
    QWidget* form = message.OpenForms().Get(0);
    EXPECT_EQ(form->windowTitle(), "消息");
    EXPECT_EQ(form->size(), QSize(300, 200));
    auto* memo = form->findChild<QPlainTextEdit*>("MemoMsg");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->document()->blockCount(), 3);
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    memo->moveCursor(QTextCursor::End);
    // A key typed at the end lands in the text, so the box accepts editing.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Exclam, Qt::NoModifier, "!");
    QCoreApplication::sendEvent(memo, &typed);
    EXPECT_EQ(memo->toPlainText(), "第一行\n第二行\n第三行!");
}

TEST(PopupForm, TheOwnersFactoryDecidesWhatIsShown)
{
    // With no handler, or with one that leaves form null, Execute lists nothing.
    TArxPopupForm popup;
    popup.Execute();
    EXPECT_EQ(popup.OpenForms().Count(), 0);

    popup.OnPopupForm = [](QObject*, QWidget*&) {};
    popup.Execute();
    EXPECT_EQ(popup.OpenForms().Count(), 0);

    QObject* asked = nullptr;
    popup.OnPopupForm = [&](QObject* sender, QWidget*& form) {
        asked = sender;
        // The handler gets the component as sender, and the window it returns is listed.
        form = new Stubborn;
    };
    popup.Execute();
    EXPECT_EQ(asked, &popup);
    ASSERT_EQ(popup.OpenForms().Count(), 1);

    // A window that refuses to close stays open and listed.
    QPointer<QWidget> stubborn = popup.OpenForms().Get(0);
    // The window ignores the close, so even after a wait and deferred deletions it stays open and
    // listed.
    stubborn->close();
    WaitFor([] { return false; }, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stubborn && stubborn->isVisible());
    EXPECT_EQ(popup.OpenForms().Count(), 1);

    // FormClose with null, or with a window that is not listed, changes nothing.
    popup.FormClose(nullptr);
    QWidget stranger;
    popup.FormClose(&stranger);
    EXPECT_EQ(popup.OpenForms().Count(), 1);
}
