#include "platform/widgets/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    if (owner) {
        return owner;
    }
    return QApplication::activeWindow();
}

} // namespace

BoxResult showMessageBox(const BoxRequest& request)
{
    if (handler()) {
        return handler()(request);
    }
    QMessageBox box(toQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    ownerOrMainWindow(request.owner));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (request.buttons == BoxButtons::OkCancel) {
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    } else {
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    box.exec();
    return box.clickedButton() == ok ? BoxResult::Ok : BoxResult::Cancel;
}

void setMessageBoxHandler(MessageBoxHandler value)
{
    handler() = std::move(value);
}

} // namespace platform
