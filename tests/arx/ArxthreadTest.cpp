#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "arx/Arxthread.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace std::chrono_literals;

// A TArxThread that says when it is deleted, so a test sees the self-freeing
// happen (and the sanitizer build sees it happen exactly once).
class WatchedThread : public TArxThread {
public:
    explicit WatchedThread(std::promise<void>& deleted)
        : TArxThread(true)
        , deleted_(deleted)
    {
    }
    ~WatchedThread() override { deleted_.set_value(); }

private:
    std::promise<void>& deleted_;
};

// Runs method on a watched, self-freeing thread and waits, serving the
// user-interface thread meanwhile, until the thread object is gone.
bool RunUntilDeleted(TMethod method, bool syncMethod)
{
    std::promise<void> deleted;
    std::future<void> gone = deleted.get_future();
    auto* thread = new WatchedThread(deleted); // deletes itself
    thread->Method = std::move(method);
    thread->SyncMethod = syncMethod;
    thread->Start();
    return WaitFor([&] { return gone.wait_for(0ms) == std::future_status::ready; }, 5000);
}

TEST(ArxThread, RunsItsMethodOnceOnItsOwnThreadThenDeletesItself)
{
    std::atomic<int> runs = 0;
    std::atomic<bool> onWorker = false;
    EXPECT_TRUE(RunUntilDeleted(
        [&] {
            ++runs;
            onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        },
        false));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onWorker);
}

TEST(ArxThread, SyncMethodRunsOnTheUserInterfaceThreadWhileTheWorkerWaits)
{
    std::atomic<bool> onUiThread = false;
    EXPECT_TRUE(RunUntilDeleted(
        [&] { onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread(); }, true));
    EXPECT_TRUE(onUiThread);
}

TEST(ArxThread, EmptyOrThrowingMethodsEndTheThreadSilently)
{
    EXPECT_TRUE(RunUntilDeleted({}, false));
    EXPECT_TRUE(RunUntilDeleted({}, true));
    EXPECT_TRUE(RunUntilDeleted([] { throw std::runtime_error("lost"); }, false));
    // Thrown on the user-interface thread, it must not unwind through its
    // event loop either.
    EXPECT_TRUE(RunUntilDeleted([] { throw 42; }, true));
}

TEST(ArxThread, CreateArxThreadStartsTheMethod)
{
    std::promise<bool> ran;
    std::future<bool> result = ran.get_future();
    CreateArxThread([&] { ran.set_value(QThread::currentThread() != QCoreApplication::instance()->thread()); },
                    false);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

} // namespace
