/*
 * Catches any exception escaping an event handler, reports it through arx::ShowException and
 * returns false so the event loop keeps running.
 */
#include "reader/Application.h"

#include "arx/widgets/Arxbaseui.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        arx::ShowException(std::current_exception());
    }
    return false;
}
