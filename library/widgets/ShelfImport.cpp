#include "library/widgets/ShelfImport.h"

#include <QFileInfo>
#include <QTimer>
#include <chrono>

#include "library/FolderWalk.h"
#include "library/Library.h"
#include "library/Sqlite.h"

namespace {

// Small enough that one batch takes the window's thread a few
// milliseconds; a few of them waiting keep the library busy without
// holding many heads in memory.
constexpr size_t kBatchBooks = 32;
constexpr size_t kWaitingBatches = 8;
// Some two thousand books between checkpoints keep the log a few megabytes.
constexpr int kCheckpointBatches = 64;

} // namespace

TShelfImport::TShelfImport(TLibrary* library, QObject* parent)
    : QObject(parent)
    , FLibrary(library)
    , FTimer(new QTimer(this))
{
    // A zero timer fires once per turn of the event loop, after whatever
    // else the window has to do.
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, &TShelfImport::TakeBatch);
}

TShelfImport::~TShelfImport()
{
    FTask.Cancel();
}

void TShelfImport::Start(const QStringList& paths)
{
    FRunning = true;
    FFound = 0;
    FAdded = 0;
    FQueue = std::make_shared<TQueue>();
    const QString database = FLibrary->Persistent() ? FLibrary->FileName() : QString();
    if (!database.isEmpty()) {
        FLibrary->SetAutoCheckpoint(false);
    }
    FTask.Start([queue = FQueue, paths, database](const std::atomic<bool>& cancel, const TBackgroundTask::Post&) {
        std::vector<TFoundBook> batch;
        std::unique_ptr<sqlite::TDatabase> checkpointer;
        int sent = 0;
        // A checkpoint flushes the disk, tens of milliseconds the window's
        // thread would otherwise wait for in the middle of a batch.
        const auto checkpoint = [&] {
            try {
                if (!database.isEmpty() && !checkpointer) {
                    checkpointer = std::make_unique<sqlite::TDatabase>(database);
                }
                if (checkpointer) {
                    TLibrary::CheckpointFrom(*checkpointer);
                }
            } catch (const sqlite::TError&) {
                // The window's own checkpoints take over again at the end.
            }
        };
        const auto send = [&] {
            {
                std::unique_lock lock(queue->Lock);
                while (queue->Batches.size() >= kWaitingBatches && !cancel) {
                    queue->Room.wait_for(lock, std::chrono::milliseconds(20));
                }
                queue->Batches.push_back(std::move(batch));
                batch = {};
            }
            if (++sent % kCheckpointBatches == 0) {
                checkpoint();
            }
        };
        const auto take = [&](const QString& path) {
            if (std::optional<TFoundBook> found = TFoundBook::Read(path)) {
                batch.push_back(std::move(*found));
            }
            if (batch.size() >= kBatchBooks) {
                send();
            }
        };
        bool whole = true;
        for (const QString& path : paths) {
            if (QFileInfo(path).isDir()) {
                whole = TFolderWalk::Walk(path, cancel, take) && whole;
            } else if (!cancel) {
                take(path);
            }
        }
        if (!batch.empty()) {
            send();
        }
        checkpoint();
        const std::lock_guard lock(queue->Lock);
        queue->Ended = true;
        queue->Whole = whole && !cancel;
    });
    FTimer->start();
}

void TShelfImport::Cancel()
{
    if (FRunning) {
        FTask.Cancel();
        End(true);
    }
}

void TShelfImport::TakeBatch()
{
    std::vector<TFoundBook> batch;
    bool ended = false;
    bool whole = true;
    {
        const std::lock_guard lock(FQueue->Lock);
        if (!FQueue->Batches.empty()) {
            batch = std::move(FQueue->Batches.front());
            FQueue->Batches.pop_front();
        }
        ended = FQueue->Ended && FQueue->Batches.empty();
        whole = FQueue->Whole;
    }
    FQueue->Room.notify_one();
    if (!batch.empty()) {
        FAdded += std::max(FLibrary->Import(batch), 0);
        FFound += static_cast<int>(batch.size());
        emit Progress(FFound);
    }
    if (ended) {
        End(!whole);
    }
}

void TShelfImport::End(bool cancelled)
{
    FTimer->stop();
    FLibrary->SetAutoCheckpoint(true);
    FRunning = false;
    emit Finished(FFound, FAdded, cancelled);
}
