#pragma once

#include <QApplication>

// The application object. An error raised by a handler the user started
// ends in one error box and the program goes on, instead of unwinding
// through Qt's event loop.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
