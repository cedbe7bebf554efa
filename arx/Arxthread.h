#pragma once

#include <functional>

#include "platform/Thread.h"

// A piece of work for a worker thread: usually an object bound to one of its
// parameterless member functions. It may be empty.
using TMethod = std::function<void()>;

// Runs Method once, on its own thread or, with SyncMethod, on the
// user-interface thread while its own thread waits; then deletes itself.
// An exception from Method ends the thread and is reported nowhere.
class TArxThread : public TThread {
public:
    // Not suspended: starts at once, with an empty Method, so it ends at once.
    // Classes derived from this one must be created suspended, as a thread
    // must not start before its object is complete.
    explicit TArxThread(bool CreateSuspended);

    TMethod Method;
    bool SyncMethod = false;

    // Calls Method when it is not empty.
    void Do();

protected:
    void Execute() override;
};

// Starts Method on a new self-freeing TArxThread. The pointer is valid only
// until Method returns, so callers should not keep it.
TArxThread* CreateArxThread(TMethod Method, bool SyncMethod);
