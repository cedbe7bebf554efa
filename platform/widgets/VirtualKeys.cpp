/*
 * Translates Windows virtual key codes into Qt keys and modifiers, and turns a code into a
 * synthetic QKeyEvent posted to a widget. postKey relies on qtKeyFromVirtualKey to reject codes it
 * cannot map before any event is allocated.
 */
#include "platform/widgets/VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

Qt::Key qtKeyFromVirtualKey(unsigned short vk)
{
    if (vk >= '0' && vk <= '9') {
        return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    }
    if (vk >= 'A' && vk <= 'Z') {
        return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    }
    // A run of 24 codes maps onto the function keys in order: 112 gives F1 and 135 gives F24.
    if (vk >= 112 && vk <= 135) {
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - 112));
    }
    switch (vk) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Qt::Key_Return;
    case 16: return Qt::Key_Shift;
    case 17: return Qt::Key_Control;
    case 18: return Qt::Key_Alt;
    case 19: return Qt::Key_Pause;
    case 20: return Qt::Key_CapsLock;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

Qt::KeyboardModifier modifierFromVirtualKey(unsigned short vk)
{
    switch (vk) {
    case 16: return Qt::ShiftModifier;
    case 17: return Qt::ControlModifier;
    case 18: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

bool postKey(QWidget* target, QEvent::Type type, unsigned short virtualKey, Qt::KeyboardModifiers modifiers)
{
    const Qt::Key key = qtKeyFromVirtualKey(virtualKey);
    if (!target || key == Qt::Key_unknown) {
        return false;
    }
    QString text;
    // Only unmodified letters and digits carry text, so the widget sees a typed character: 'A'
    // (65) posts the text "a", while Shift+A or any other key posts an empty text.
    if (virtualKey >= 'A' && virtualKey <= 'Z' && modifiers == Qt::NoModifier) {
        text = QChar(virtualKey).toLower();
    } else if (virtualKey >= '0' && virtualKey <= '9' && modifiers == Qt::NoModifier) {
        text = QChar(virtualKey);
    }
    // The event is allocated on the heap because Qt's queue takes ownership of it and deletes it
    // after delivery.
    QCoreApplication::postEvent(target, new QKeyEvent(type, key, modifiers, text));
    return true;
}

} // namespace platform
