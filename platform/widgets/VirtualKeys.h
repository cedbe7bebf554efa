#pragma once

#include <QEvent>
#include <Qt>

class QWidget;

namespace platform {

// Qt's key for a Windows virtual key code; Qt::Key_unknown when there is none.
Qt::Key qtKeyFromVirtualKey(unsigned short virtualKey);
// The modifier a virtual key stands for (Shift, Ctrl, Alt), or none.
Qt::KeyboardModifier modifierFromVirtualKey(unsigned short virtualKey);

// Posts a key press or release to the widget's event queue and returns at
// once; false when there is no widget or no such key.
bool postKey(QWidget* target, QEvent::Type type, unsigned short virtualKey,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace platform
