#include "platform/BackgroundTask.h"

#include <QMetaObject>

TBackgroundTask::TBackgroundTask(QObject* parent)
    : QObject(parent)
{
}

TBackgroundTask::~TBackgroundTask()
{
    Cancel();
}

void TBackgroundTask::Start(Job job)
{
    Cancel();
    const quint64 generation = ++FGeneration;
    FCancel = std::make_shared<std::atomic<bool>>(false);
    FRunning = std::make_shared<std::atomic<bool>>(true);
    // The thread ends before this object goes (Cancel joins it), so posting
    // to it is safe; a post still queued when it goes is dropped by Qt.
    const Post post = [this, generation](std::function<void()> onOwnerThread) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, onOwnerThread = std::move(onOwnerThread)] {
                if (generation == FGeneration) {
                    onOwnerThread();
                }
            },
            Qt::QueuedConnection);
    };
    FThread = std::thread([job = std::move(job), cancel = FCancel, running = FRunning, post] {
        try {
            job(*cancel, post);
        } catch (...) {
            // Out of memory over a huge book: no chapters or hits, but the
            // reader keeps reading.
        }
        running->store(false);
    });
}

void TBackgroundTask::Cancel()
{
    ++FGeneration;
    if (FCancel) {
        FCancel->store(true);
    }
    if (FThread.joinable()) {
        FThread.join();
    }
}
