/*
 * Takes the reader from start to exit. The command line is parsed and may be answered at once, a
 * display is required, and process-wide settings are made before the application object is built.
 * A single-instance check on the data folder then either hands the book to a reader already
 * running or lets this one go on. In that case it builds the main window, routes later hand-overs
 * through a queue to it and runs the event loop.
 */
#include "reader/Program.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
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
#include "reader/CommandLine.h"
#include "reader/HandOverQueue.h"
#include "reader/MainFormFM.h"
#include "reader/ProductConstants.h"
#include "reader/SingleInstance.h"
#include "reader/SkinCtrlDM.h"

namespace {

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace

int RunReader(int argc, char** argv)
{
    // With no arguments at all, the platform's program id is used as the name in messages.
    const QString programName =
        argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : platform::programId();
    const TCommandLine command = ParseCommandLine(ArgumentsOf(argc, argv));
    // A non-negative status means the command line was fully answered, and the program ends with
    // it before any window or display is needed.
    if (const int status = AnswerCommandLine(command, programName); status >= 0) {
        return status;
    }
    // Checked before the application object exists, so a missing display ends with a message and
    // status 1.
    if (!platform::displayServerReachable(platform::currentDisplayEnvironment())) {
        std::fprintf(stderr, "%s: no display found (set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one)\n",
                     qPrintable(programName));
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
    const QString book = command.Book;
    TSingleInstance instance(arx::GetDataPath());
    // Only the first start on this data folder goes on; a handed-over book ends this process with
    // 0, and a peer that cannot be reached ends it with 1.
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
        // Deferred to the loop's first turn, so the window shows before the start book is opened;
        // the book is captured by value.
        QTimer::singleShot(0, form, [form, book] { form->OpenAtStart(book); });
        QApplication::exec();
    } catch (...) {
        arx::ShowException(std::current_exception());
    }
    return 0;
}
