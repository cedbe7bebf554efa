#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// One job at a time on a thread of its own, for work over a whole book or a
// whole folder that must not hold up the window. Starting a job cancels the one before it.
// The job hands its results to the owner's thread through `post`; what a
// cancelled job posted is dropped, so a new book never sees the old one's
// chapters.
class TBackgroundTask : public QObject {
    Q_OBJECT
public:
    using Post = std::function<void(std::function<void()> onOwnerThread)>;
    using Job = std::function<void(const std::atomic<bool>& cancel, const Post& post)>;

    explicit TBackgroundTask(QObject* parent = nullptr);
    // Cancels the job and waits for its thread.
    ~TBackgroundTask() override;

    void Start(Job job);
    // Returns once the job's thread has ended; the job notices within a few
    // milliseconds.
    void Cancel();
    // Until the job has returned; what it posted may still be on its way.
    bool Running() const { return FRunning && FRunning->load(); }

private:
    std::thread FThread;
    std::shared_ptr<std::atomic<bool>> FCancel;
    std::shared_ptr<std::atomic<bool>> FRunning;
    quint64 FGeneration = 0;
};
