#include "library/widgets/ShelfImport.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "library/FolderWalk.h"
#include "library/Library.h"

namespace {

// A batch goes to the window when it is this big or this old: few enough
// commits to keep up with a disk, small enough to keep the window answering.
constexpr size_t kBatchBooks = 256;
constexpr qint64 kBatchMs = 100;

} // namespace

TShelfImport::TShelfImport(TLibrary* library, QObject* parent)
    : QObject(parent)
    , FLibrary(library)
{
}

void TShelfImport::Start(const QStringList& paths)
{
    FRunning = true;
    FFound = 0;
    FAdded = 0;
    FTask.Start([this, paths](const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        std::vector<TFoundBook> batch;
        QElapsedTimer age;
        age.start();
        const auto send = [&] {
            post([this, books = std::move(batch)]() mutable { TakeBatch(books); });
            batch = {};
            age.restart();
        };
        const auto take = [&](const QString& path) {
            if (std::optional<TBookHead> head = TBookHead::Read(path)) {
                batch.push_back({path, std::move(*head)});
            }
            if (batch.size() >= kBatchBooks || (!batch.empty() && age.elapsed() >= kBatchMs)) {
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
        post([this, whole] { End(!whole); });
    });
}

void TShelfImport::Cancel()
{
    if (FRunning) {
        FTask.Cancel();
        End(true);
    }
}

void TShelfImport::TakeBatch(std::vector<TFoundBook>& batch)
{
    const int added = FLibrary->Import(batch);
    FFound += static_cast<int>(batch.size());
    FAdded += std::max(added, 0);
    emit Progress(FFound);
}

void TShelfImport::End(bool cancelled)
{
    FRunning = false;
    emit Finished(FFound, FAdded, cancelled);
}
