/*
 * Exercises the arx widget helpers: message boxes, exception reporting, modal forms, placing forms
 * and menus, the clipboard, dropped file names, posted keys and opening addresses. Most tests
 * replace a platform seam (message box, modal run, shell open) with a lambda that records each
 * request and returns a chosen answer, so no real dialog appears. SeamGuard clears those seams
 * when a test ends, so later tests see the real behaviour. The real-box tests set no seam; instead
 * a zero-delay single-shot timer fires once the box's modal loop runs, inspects
 * QApplication::activeModalWidget() and closes it or clicks a button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QScreen>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "arx/widgets/Arxbaseui.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/Shell.h"

namespace {

// RAII reset of the three seams; the destructor runs even when an ASSERT returns early, so a
// recording lambda that captures test locals by reference never outlives the test.
struct SeamGuard {
    ~SeamGuard()
    {
        platform::setMessageBoxHandler({});
        platform::setModalHook({});
        platform::setShellOpenHandler({});
    }
};

// Records each key press and release as a (type, key) pair in arrival order, so a test can check
// both the order and that nothing arrived before the event loop ran.
class KeyRecorder : public QWidget {
public:
    QList<std::pair<QEvent::Type, int>> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.append({QEvent::KeyPress, e->key()}); }
    void keyReleaseEvent(QKeyEvent* e) override { keys.append({QEvent::KeyRelease, e->key()}); }
};

} // namespace

// The handler records every request and returns whatever `answer` holds at call time, so changing
// `answer` midway switches later boxes from Ok to Cancel.
TEST(MessageBoxes, KindsButtonsAndResults)
{
    SeamGuard guard;
    QList<platform::BoxRequest> seen;
    platform::BoxResult answer = platform::BoxResult::Ok;
    platform::setMessageBoxHandler([&](const platform::BoxRequest& r) {
        seen.append(r);
        return answer;
    });

    EXPECT_EQ(arx::HintBox("a", "提示"), arx::IdOk);
    EXPECT_TRUE(arx::AskBox("b", "询问"));
    // From here the handler answers Cancel, so both AskBox and WarnBox are expected to return
    // false.
    answer = platform::BoxResult::Cancel;
    EXPECT_FALSE(arx::AskBox("b", "询问"));
    EXPECT_FALSE(arx::WarnBox("c", "警告"));
    EXPECT_EQ(arx::ErrorBox("d", "错误"), arx::IdOk);

    // Five calls give five requests; index 2 is the second AskBox and is not checked separately.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].icon, platform::BoxIcon::Information);
    EXPECT_EQ(seen[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(seen[1].buttons, platform::BoxButtons::OkCancel);
    EXPECT_EQ(seen[3].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(seen[4].icon, platform::BoxIcon::Error);
    EXPECT_EQ(seen[4].caption, QStringLiteral("错误"));
    EXPECT_EQ(seen[4].text, QStringLiteral("d"));
}

// No seam is set, so a real QMessageBox runs its modal loop. The timer fires inside that loop;
// ASSERT_NE there only leaves the lambda, not the test. Closing through close() rather than a
// button is expected to count as Cancel.
TEST(MessageBoxes, RealAskBoxClosedByItsFrameCountsAsCancelAndDefaultsToCancel)
{
    QString defaultButton;
    bool onTop = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->close();
    });
    EXPECT_FALSE(arx::AskBox("有新版本软件是否查看？", "询问"));
    EXPECT_EQ(defaultButton, QStringLiteral("取消"));
    EXPECT_TRUE(onTop);
}

// With no owner argument, the box's parent widget is expected to be the shown main window; the
// timer clicks the button labelled 确定 so AskBox returns true.
TEST(MessageBoxes, RealBoxWithoutOwnerBelongsToTheMainWindowAndSurvivesAClosingDialog)
{
    QMainWindow mainWindow;
    mainWindow.show();
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("确定")) {
                button->click();
            }
        }
    });
    EXPECT_TRUE(arx::AskBox("有新版本软件是否查看？", "询问"));
    EXPECT_EQ(parent, &mainWindow);

    // A dialog that owns the box goes away while the box is open.
    auto* dialog = new QDialog(&mainWindow);
    // The timer deletes the owner dialog while WarnBox is still in its modal loop; the test
    // expects WarnBox to return false rather than hang or crash.
    dialog->show();
    QTimer::singleShot(0, [&] { delete dialog; });
    EXPECT_FALSE(arx::WarnBox("对话框已关闭", "警告", dialog));
}

// No SeamGuard here, so the handler is cleared by hand before the asserts, where an early return
// could otherwise skip it.
TEST(ShowException, AnEscapedErrorShowsItsMessageInTheErrorBox)
{
    QList<platform::BoxRequest> boxes;
    platform::setMessageBoxHandler([&](const platform::BoxRequest& r) {
        boxes.append(r);
        return platform::BoxResult::Ok;
    });
    arx::ShowException(std::make_exception_ptr(std::runtime_error("无法保存文件 Config.ini")));
    // A thrown value that is not a std::exception (here the int 42) is expected to produce an
    // error box with empty text.
    arx::ShowException(std::make_exception_ptr(42));
    // A handler wrapped for a slot reports instead of throwing into Qt.
    QPushButton button;
    // Reported wraps the throwing lambda; the exception from the clicked slot becomes the third
    // recorded box, with text 书签.
    QObject::connect(&button, &QPushButton::clicked, arx::Reported([] { throw std::runtime_error("书签"); }));
    button.click();
    platform::setMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].text, QStringLiteral("无法保存文件 Config.ini"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(boxes[1].text, QString());
    EXPECT_EQ(boxes[2].text, QStringLiteral("书签"));
}

// The QPointer turns null once the dialog is deleted, so both checks prove FormShowModal destroys
// the form after the hook returns normally and after it throws.
TEST(FormShowModal, DestroysTheFormOnEveryPath)
{
    SeamGuard guard;
    QPointer<QDialog> shown = new QDialog;
    platform::setModalHook([](QDialog*) { return int(QDialog::Accepted); });
    arx::FormShowModal(shown);
    EXPECT_TRUE(shown.isNull());

    QPointer<QDialog> failing = new QDialog;
    platform::setModalHook([](QDialog*) -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(arx::FormShowModal(failing), std::runtime_error);
    EXPECT_TRUE(failing.isNull());
}

// At 30,40 inside the available area the form's top-left lands exactly on the cursor. At 5 px from
// the bottom-right a 242x104 form would overflow, so it is expected to move back until its frame's
// bottom-right matches the area's bottom-right.
TEST(SetFormPosAtMouse, TopLeftAtTheCursorButNeverOffTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog form;
    form.setFixedSize(242, 104);
    QCursor::setPos(area.topLeft() + QPoint(30, 40));
    arx::SetFormPosAtMouse(&form);
    EXPECT_EQ(form.pos(), area.topLeft() + QPoint(30, 40));
    QCursor::setPos(area.bottomRight() - QPoint(5, 5));
    arx::SetFormPosAtMouse(&form);
    EXPECT_EQ(form.frameGeometry().bottomRight(), area.bottomRight());
}

TEST(PopMenu, OpensUnderTheControlsBottomLeftCorner)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    QPushButton button("历史", &window);
    button.setGeometry(10, 20, 75, 25);
    window.show();
    QMenu menu;
    menu.addAction("a");
    // Offsets 0,0 place the menu at the button's bottom-left corner in global coordinates.
    arx::PopMenu(&menu, &button, 0, 0);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), button.mapToGlobal(QPoint(0, button.height())));
    menu.hide();
    // The third argument adds to y and the fourth to x: (5, 7) gives mapToGlobal(QPoint(7, height
    // + 5)).
    arx::PopMenu(&menu, &button, 5, 7);
    EXPECT_EQ(menu.pos(), button.mapToGlobal(QPoint(7, button.height() + 5)));
    menu.hide();
}

TEST(Clipboard, CopyReplacesTheText)
{
    arx::CopyToClipboard(QStringLiteral("第一章"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("第一章"));
    // Copying an empty string still replaces the previous text, leaving the clipboard empty.
    arx::CopyToClipboard(QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST(GetDragFileName, FirstLocalFileOfTheDrop)
{
    QMimeData several;
    // The http URL is skipped because it is not a local file, and of the two local files the first
    // is returned.
    several.setUrls({QUrl("http://example.com/x.txt"), QUrl::fromLocalFile("/书/一.txt"),
                     QUrl::fromLocalFile("/书/二.txt")});
    EXPECT_EQ(arx::GetDragFileName(&several), QStringLiteral("/书/一.txt"));
    QMimeData textOnly;
    textOnly.setText("not a file");
    // Data with no URLs and a null pointer both give an empty string.
    EXPECT_EQ(arx::GetDragFileName(&textOnly), QString());
    EXPECT_EQ(arx::GetDragFileName(nullptr), QString());
}

TEST(VirtualKeys, PageDownIsPostedToTheWindowAsPressAndRelease)
{
    KeyRecorder target;
    // The test expects code 34 to arrive as Qt::Key_PageDown. Right after the call nothing has
    // arrived, because the events are posted; processEvents delivers the press and then the
    // release.
    EXPECT_TRUE(arx::VKeyPress(&target, 34));
    EXPECT_TRUE(target.keys.isEmpty()) << "posted, not sent";
    QCoreApplication::processEvents();
    ASSERT_EQ(target.keys.size(), 2);
    EXPECT_EQ(target.keys[0], std::make_pair(QEvent::KeyPress, int(Qt::Key_PageDown)));
    EXPECT_EQ(target.keys[1], std::make_pair(QEvent::KeyRelease, int(Qt::Key_PageDown)));
    // A null target is rejected with false.
    EXPECT_FALSE(arx::VKeyPress(nullptr, 34));
}

TEST(ShellOpen, HandsTheAddressToTheDesktop)
{
    SeamGuard guard;
    QStringList opened;
    platform::setShellOpenHandler([&](const QString& target) { opened << target; });
    // With empty second and third arguments, the first string reaches the handler unchanged.
    arx::ShellOpen("http://www.mozhou.example.com/", "", "");
    EXPECT_EQ(opened, QStringList{"http://www.mozhou.example.com/"});
}
