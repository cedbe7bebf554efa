#include "platform/Thread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <stdexcept>

TThread::TThread() = default;

TThread::~TThread()
{
    // A self-freeing thread never holds FThread; any other one is waited
    // for, as it may still use this object.
    if (FThread.joinable()) {
        FThread.join();
    }
}

void TThread::Start()
{
    if (FStarted) {
        return;
    }
    FStarted = true;
    if (!FFreeOnTerminate) {
        FThread = std::thread([this] { Run(); });
        return;
    }
    // The new thread may delete this object before the next line runs, so
    // nothing of it is touched once the thread exists.
    std::thread([this] { Run(); }).detach();
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // Nobody waits for this thread, so nobody could be told.
    }
    if (FFreeOnTerminate) {
        delete this;
    }
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        throw std::logic_error("no user-interface thread to synchronise with");
    }
    if (QThread::currentThread() == app->thread()) {
        Method();
        return;
    }
    // The exception is carried across by hand: it must not unwind through
    // the event loop of the user-interface thread.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                Method();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) {
        std::rethrow_exception(error);
    }
}
