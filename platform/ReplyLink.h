#pragma once

#include <QMetaObject>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/HttpCancelGroup.h"

// What an object shares with the worker threads that fetch for it: the
// object may die while a request runs. A worker posts its answer only while
// holding the mutex and seeing the owner alive; the owner's destructor calls
// Forget under the same mutex, and Qt drops events posted to an object it
// destroys. Held through a shared_ptr by the owner and every worker.
template <class TOwner>
class TReplyLink {
public:
    explicit TReplyLink(TOwner* Owner)
        : FOwner(Owner)
    {
    }

    // The requests of the owner's workers; Forget ends them.
    THttpCancelGroup Requests;

    // For the owner's destructor: no answer is posted after it, and the
    // requests under way end without waiting for their time-out.
    void Forget()
    {
        std::lock_guard lock(FMutex);
        FOwner = nullptr;
        Requests.Cancel();
    }

    // From any thread: Answer(owner) runs later on the owner's thread, unless
    // the owner is gone by then.
    template <class F>
    void Post(F Answer)
    {
        std::lock_guard lock(FMutex);
        if (TOwner* owner = FOwner) {
            QMetaObject::invokeMethod(
                owner, [owner, Answer = std::move(Answer)] { Answer(owner); }, Qt::QueuedConnection);
        }
    }

private:
    std::mutex FMutex;
    TOwner* FOwner;
};
