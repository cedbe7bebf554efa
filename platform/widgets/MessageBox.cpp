/*
 * Shows a message box either through a handler installed by tests or as a real QMessageBox. Both
 * paths are counted by TModalScope, so modalOpen reports the box on either path. The handler is a
 * function-local static, created on first use. The real box is owned by the request's owner, or by
 * the main window when there is none.
 */
#include "platform/widgets/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/widgets/MainWindow.h"
#include "platform/widgets/Modal.h"

namespace platform {
namespace {

MessageBoxHandler& handler()
{
    static MessageBoxHandler value;
    return value;
}

QMessageBox::Icon toQtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

QWidget* ownerOrMainWindow(QWidget* owner)
{
    return owner ? owner : mainWindow();
}

} // namespace

BoxResult showMessageBox(const BoxRequest& request)
{
    // The scope is declared before the handler check, so requests that a test answers count as
    // open too.
    const TModalScope open;
    if (handler()) {
        return handler()(request);
    }
    // On the heap and watched: an owner destroyed while the box is open
    // takes the box with it, and that must not be a second destruction.
    QPointer<QMessageBox> box = new QMessageBox(toQtIcon(request.icon), request.caption, request.text,
                                                QMessageBox::NoButton, ownerOrMainWindow(request.owner));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* ok = box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    if (request.buttons == BoxButtons::OkCancel) {
        QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
    } else {
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    box->exec();
    // The owner was destroyed during exec and took the box with it; this counts as Cancel.
    if (!box) {
        return BoxResult::Cancel;
    }
    // Closing the box presses the escape button. With a single OK button that is OK itself, so the
    // result is Ok; with OK and Cancel it gives Cancel.
    const bool accepted = box->clickedButton() == ok;
    // Deleted here rather than left to the owner, so finished boxes do not pile up as its
    // children.
    delete box.data();
    return accepted ? BoxResult::Ok : BoxResult::Cancel;
}

void setMessageBoxHandler(MessageBoxHandler value)
{
    handler() = std::move(value);
}

} // namespace platform
