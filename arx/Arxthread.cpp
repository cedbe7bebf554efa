#include "arx/Arxthread.h"

#include <memory>

TArxThread::TArxThread(bool CreateSuspended)
{
    SetFreeOnTerminate(true);
    if (!CreateSuspended) {
        Start();
    }
}

void TArxThread::Do()
{
    if (Method) {
        Method();
    }
}

void TArxThread::Execute()
{
    if (SyncMethod) {
        Synchronize([this] { Do(); });
    } else {
        Do();
    }
}

TArxThread* CreateArxThread(TMethod Method, bool SyncMethod)
{
    // Owned here until it runs: if the thread cannot be created, nothing
    // else would ever delete it.
    auto thread = std::make_unique<TArxThread>(true);
    thread->SyncMethod = SyncMethod;
    thread->Method = std::move(Method);
    thread->Start();
    return thread.release();
}
