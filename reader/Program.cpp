#include "reader/Program.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>

#include "arx/Arxbase.h"
#include "arx/widgets/Arxbaseui.h"
#include "platform/AppPaths.h"
#include "platform/DisplayServer.h"
#include "platform/MemoryAdvice.h"
#include "platform/TerminationSignals.h"
#include "platform/widgets/GlyphCache.h"
#include "reader/Application.h"
#include "reader/HandOverQueue.h"
#include "reader/MainFormFM.h"
#include "reader/ProductConstants.h"
#include "reader/SingleInstance.h"
#include "reader/SkinCtrlDM.h"

QString StartArgument(const QStringList& arguments)
{
    QString argument = arguments.value(1);
    if (argument.isEmpty()) {
        return {};
    }
    // File managers may hand over an address instead of a path.
    if (argument.startsWith(QStringLiteral("file:"))) {
        argument = QUrl(argument).toLocalFile();
    }
    // Absolute, as the history keeps it and as the running window, which
    // works elsewhere, must read it.
    return QFileInfo(argument).absoluteFilePath();
}

int RunReader(int argc, char** argv)
{
    if (!platform::displayServerReachable(platform::currentDisplayEnvironment())) {
        std::fputs("reader: no display found (set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one)\n",
                   stderr);
        return 1;
    }
    platform::shareOneHeap();
    platform::cacheLargeGlyphs();
    TApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    // Ties the window to its menu entry where the desktop asks for it.
    QGuiApplication::setDesktopFileName(platform::programId());
    platform::setCarriedDataFiles(DataFileNames());
    platform::quitOnTerminationSignals();
    platform::failWritesBeyondFileSizeLimit();
    const QString book = StartArgument(QApplication::arguments());
    TSingleInstance instance(arx::GetDataPath());
    switch (instance.Start(book)) {
    case TSingleInstance::TStart::HandedOver:
        return 0;
    case TSingleInstance::TStart::NoAnswer:
        std::fputs("reader: the reader already running on these settings does not answer\n", stderr);
        return 1;
    case TSingleInstance::TStart::Unreachable:
        std::fputs("reader: the reader already running on these settings cannot be reached\n", stderr);
        return 1;
    case TSingleInstance::TStart::First:
        break;
    }
    try {
        TSkinCtrlModule skin;
        auto mainForm = std::make_unique<TMainForm>();
        TMainForm* form = mainForm.get();
        // These run from the event loop, whose errors end in a box.
        THandOverQueue handOvers;
        QObject::connect(&instance, &TSingleInstance::FileReceived, &handOvers, &THandOverQueue::Add);
        QObject::connect(&handOvers, &THandOverQueue::OpenRequested, form, &TMainForm::OpenHandedOver);
        QObject::connect(&handOvers, &THandOverQueue::Refused, form,
                         [form](const QString& text) { arx::HintBox(text, HintCaption, form); });
        mainForm->show();
        QTimer::singleShot(0, form, [form, book] { form->OpenAtStart(book); });
        QApplication::exec();
    } catch (...) {
        arx::ShowException(std::current_exception());
    }
    return 0;
}
