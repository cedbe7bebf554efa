#include "reader/Program.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "arx/widgets/Arxbaseui.h"
#include "platform/DisplayServer.h"
#include "reader/Application.h"
#include "reader/MainFormFM.h"
#include "reader/ProductConstants.h"
#include "reader/SkinCtrlDM.h"

int RunReader(int argc, char** argv)
{
    if (!platform::displayServerReachable(platform::currentDisplayEnvironment())) {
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
    } catch (...) {
        arx::ShowException(std::current_exception());
    }
    return 0;
}
