#include "reader/Program.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "arx/widgets/Arxbaseui.h"
#include "reader/MainFormFM.h"
#include "reader/ProductConstants.h"
#include "reader/SkinCtrlDM.h"

namespace {

bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void showFatalError(const QString& message)
{
    arx::ErrorBox(message, ErrorCaption, nullptr);
}

// An error raised by a handler the user started ends in one error box and
// the program goes on, instead of unwinding through Qt's event loop.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            showFatalError(QString::fromUtf8(e.what()));
        } catch (...) {
            showFatalError(QString());
        }
        return false;
    }
};

} // namespace

int RunReader(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fputs("reader: no display found (set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one)\n",
                   stderr);
        return 1;
    }
    TApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    try {
        TSkinCtrlModule skin;
        auto mainForm = std::make_unique<TMainForm>();
        mainForm->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        showFatalError(QString::fromUtf8(e.what()));
    } catch (...) {
        showFatalError(QString());
    }
    return 0;
}
