/*
 * Sorts key presses into those the view takes before the window's shortcuts and those that turn
 * pages in the paged display. Alt or Meta leaves a key to the window in both checks.
 */
#include "view/ViewKeys.h"

#include <QKeyEvent>
#include <QString>
#include <algorithm>

bool IsPrintableText(const QString& text)
{
    // Empty text, as from a bare modifier press, never counts as typing; surrogates pass, so
    // characters outside the basic plane can be typed.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() || c.isSurrogate() || c == QLatin1Char('\t');
    });
}

bool IsViewKey(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // With Ctrl they go from chapter to chapter, which the window knows.
        return !(event.modifiers() & Qt::ControlModifier);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Ctrl, these keys are left to the window.
        return !(event.modifiers() & Qt::ControlModifier);
    default:
        return !(event.modifiers() & Qt::ControlModifier) && IsPrintableText(event.text());
    }
}

TPageKey PageKeyOf(const QKeyEvent& event)
{
    // The keypad flag is dropped so that keypad arrows and page keys turn pages like the main
    // keys.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return TPageKey::None;
    }
    const bool control = modifiers & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Down:
    case Qt::Key_Right:
        return control ? TPageKey::None : TPageKey::Next;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Left:
        return control ? TPageKey::None : TPageKey::Previous;
    case Qt::Key_Space:
        return control ? TPageKey::None : (modifiers & Qt::ShiftModifier ? TPageKey::Previous : TPageKey::Next);
    case Qt::Key_Home:
        // Home and End go to the book's ends, with Ctrl or Shift or without.
        return TPageKey::First;
    case Qt::Key_End:
        return TPageKey::Last;
    default:
        return TPageKey::None;
    }
}
