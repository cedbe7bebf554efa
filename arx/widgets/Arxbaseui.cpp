/*
 * Implements the library's user-interface helpers on Qt and the platform layer. Every message box
 * goes through one private helper that fixes icon and buttons per kind. The key functions turn
 * Windows virtual-key codes into key events posted to a widget: the global forms look up the
 * application's focused widget at each call, and the window forms take their target from the
 * caller. Chords press Key1, then Key2 carrying the modifier Key1 stands for, and release in
 * reverse order with short pauses.
 */
#include "arx/widgets/Arxbaseui.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/VirtualKeys.h"

namespace arx {
namespace {

// The public boxes differ only in the icon and buttons they pass here.
platform::BoxResult box(const QString& text, const QString& caption, QWidget* owner, platform::BoxIcon icon,
                        platform::BoxButtons buttons)
{
    return platform::showMessageBox({text, caption, icon, buttons, owner});
}

void pauseOneMillisecond()
{
    QThread::msleep(1);
}

QWidget* focusedWidget()
{
    return QApplication::focusWidget();
}

// Modifiers that are down before Key2 goes down in a chord.
Qt::KeyboardModifiers chordModifiers(unsigned short key1)
{
    return platform::modifierFromVirtualKey(key1);
}

} // namespace

int HintBox(const QString& Text, const QString& Caption, QWidget* Owner)
{
    // The box's own result is dropped: OK is the only button, so IdOk comes back however the box
    // was closed.
    box(Text, Caption, Owner, platform::BoxIcon::Information, platform::BoxButtons::Ok);
    return IdOk;
}

bool AskBox(const QString& Text, const QString& Caption, QWidget* Owner)
{
    // True only for an OK result; any other result, closing the box included, reads as false.
    return box(Text, Caption, Owner, platform::BoxIcon::Information, platform::BoxButtons::OkCancel)
        == platform::BoxResult::Ok;
}

bool WarnBox(const QString& Text, const QString& Caption, QWidget* Owner)
{
    return box(Text, Caption, Owner, platform::BoxIcon::Warning, platform::BoxButtons::OkCancel)
        == platform::BoxResult::Ok;
}

int ErrorBox(const QString& Text, const QString& Caption, QWidget* Owner)
{
    box(Text, Caption, Owner, platform::BoxIcon::Error, platform::BoxButtons::Ok);
    return IdOk;
}

void ShowException(std::exception_ptr Error)
{
    QString message;
    // Only errors derived from std::exception yield a message; any other thrown object lands in
    // the empty catch and the box shows an empty text.
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    ErrorBox(message, QStringLiteral("错误"));
}

void ShellOpen(const QString& File, const QString& Parameters, const QString& Directory)
{
    Q_UNUSED(Parameters);
    Q_UNUSED(Directory);
    platform::shellOpen(File);
}

void FormShowModal(QDialog* Form)
{
    // Ownership passes in at once, so a null form does nothing and the form is deleted when the
    // modal run ends, even if it ends by exception.
    std::unique_ptr<QDialog> owned(Form);
    if (owned) {
        platform::runModal(owned.get());
    }
}

void SetFormPosAtMouse(QWidget* Form)
{
    if (!Form) {
        return;
    }
    const QPoint mouse = QCursor::pos();
    QPoint topLeft = mouse;
    // A dialog opened near the screen's edge would hang partly off it, its
    // buttons out of reach; it moves back just as far as needed.
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    // Falls back to the primary screen when the cursor lies on none; with no screen at all the
    // form goes to the raw cursor position.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = Form->frameGeometry().size();
        // Each axis clamps the cursor into area start .. area end minus form size; a form larger
        // than the area gets the outer max and sits at the area's start. Example: area 0..1920
        // wide, form 300, cursor x 1800: min(1800, 1620) = 1620, max(0, 1620) = 1620.
        topLeft.setX(std::max(area.left(), std::min(mouse.x(), area.left() + area.width() - size.width())));
        topLeft.setY(std::max(area.top(), std::min(mouse.y(), area.top() + area.height() - size.height())));
    }
    Form->move(topLeft);
}

void PopMenu(QMenu* Menu)
{
    if (Menu) {
        Menu->popup(QCursor::pos());
    }
}

void PopMenu(QMenu* Menu, QWidget* Control, int DY, int DX)
{
    if (Menu && Control) {
        // mapToGlobal turns the control-relative point into the screen coordinates popup expects.
        Menu->popup(Control->mapToGlobal(QPoint(DX, Control->height() + DY)));
    }
}

void CopyToClipboard(const QString& Text)
{
    QGuiApplication::clipboard()->setText(Text);
}

QString GetDragFileName(const QMimeData* Data)
{
    if (!Data) {
        return {};
    }
    // Remote URLs are skipped, so a drop of a web link followed by a file still yields the file.
    for (const QUrl& url : Data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

int VKeyDown(unsigned short Key)
{
    // 1 when the event was posted, 0 otherwise, so the press and chord forms can add results up as
    // counts.
    return platform::postKey(focusedWidget(), QEvent::KeyPress, Key) ? 1 : 0;
}

int VKeyUp(unsigned short Key)
{
    return platform::postKey(focusedWidget(), QEvent::KeyRelease, Key) ? 1 : 0;
}

int VKeyPress(unsigned short Key)
{
    // The pause keeps press and release apart; the result counts events posted, 0 to 2.
    const int down = VKeyDown(Key);
    pauseOneMillisecond();
    return down + VKeyUp(Key);
}

int VKeyCombo(unsigned short Key1, unsigned short Key2)
{
    // Read once, so all four events reach the same widget even if focus moves midway; the result
    // counts events posted, 0 to 4.
    QWidget* target = focusedWidget();
    const Qt::KeyboardModifiers held = chordModifiers(Key1);
    int sent = platform::postKey(target, QEvent::KeyPress, Key1) ? 1 : 0;
    sent += platform::postKey(target, QEvent::KeyPress, Key2, held) ? 1 : 0;
    pauseOneMillisecond();
    sent += platform::postKey(target, QEvent::KeyRelease, Key2, held) ? 1 : 0;
    sent += platform::postKey(target, QEvent::KeyRelease, Key1) ? 1 : 0;
    return sent;
}

bool VKeyDown(QWidget* Window, unsigned short Key)
{
    return platform::postKey(Window, QEvent::KeyPress, Key);
}

bool VKeyPress(QWidget* Window, unsigned short Key)
{
    // The press's result is ignored; only the release decides the return value.
    platform::postKey(Window, QEvent::KeyPress, Key);
    pauseOneMillisecond();
    return platform::postKey(Window, QEvent::KeyRelease, Key);
}

// Pauses between each of the four steps, and only the final release of Key1 decides the result.
bool VKeyCombo(QWidget* Window, unsigned short Key1, unsigned short Key2)
{
    const Qt::KeyboardModifiers held = chordModifiers(Key1);
    platform::postKey(Window, QEvent::KeyPress, Key1);
    pauseOneMillisecond();
    platform::postKey(Window, QEvent::KeyPress, Key2, held);
    pauseOneMillisecond();
    platform::postKey(Window, QEvent::KeyRelease, Key2, held);
    pauseOneMillisecond();
    return platform::postKey(Window, QEvent::KeyRelease, Key1);
}

bool IsKeyDown(unsigned short Key)
{
    const Qt::KeyboardModifier modifier = platform::modifierFromVirtualKey(Key);
    // A key with no modifier mapping gives false at once: testFlag with an empty flag would be
    // true whenever no modifier is held.
    return modifier != Qt::NoModifier && QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

} // namespace arx
