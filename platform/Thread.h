#pragma once

#include <functional>
#include <thread>

// A thread object in the form library's manner: Execute runs on a new
// thread once Start is called. With FreeOnTerminate the object deletes
// itself when Execute has returned, so whoever started it must forget the
// pointer; without it, the destructor waits for Execute to end.
class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on a new thread; only the first call does anything. A
    // thread that cannot be created throws std::system_error, and nothing
    // is deleted then.
    void Start();

    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    bool FreeOnTerminate() const { return FFreeOnTerminate; }

protected:
    // An exception leaving Execute ends the thread and goes no further.
    virtual void Execute() = 0;

    // Runs Method on the user-interface thread (the one that made the
    // application object) and waits until it has returned; its exception
    // is thrown here again. Without an application object there is no such
    // thread, and this throws std::logic_error.
    static void Synchronize(const std::function<void()>& Method);

private:
    void Run();

    bool FFreeOnTerminate = false;
    bool FStarted = false;
    std::thread FThread;
};
