#pragma once

class QKeyEvent;
class QString;

// Text a key press types into the view: printable characters, a tab.
bool IsPrintableText(const QString& text);

// Keys the view acts on without Ctrl or Alt: typing, editing, moving. The
// view claims them before the window's shortcuts see them.
bool IsViewKey(const QKeyEvent& event);

// Keys that turn a page forward or back, or to the book's ends, while the
// text is shown as pages.
enum class TPageKey { None, Next, Previous, First, Last };
TPageKey PageKeyOf(const QKeyEvent& event);
