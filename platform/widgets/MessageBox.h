#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum class BoxIcon { Information, Warning, Error };
enum class BoxButtons { Ok, OkCancel };
enum class BoxResult { Ok, Cancel };

struct BoxRequest {
    QString text;
    QString caption;
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
    QWidget* owner = nullptr;
};

// Shows a modal, topmost message box. With two buttons Cancel is the default
// and closing the box counts as Cancel.
BoxResult showMessageBox(const BoxRequest& request);

// Tests answer message boxes instead of a person; an empty handler restores
// the real box.
using MessageBoxHandler = std::function<BoxResult(const BoxRequest&)>;
void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
