#pragma once

#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "library/ShelfBook.h"
#include "platform/BackgroundTask.h"

class QTimer;
class TLibrary;

// Books brought onto the shelf from files and folders. The folders are
// walked and the files' first bytes read and weighed off the window's
// thread; the window's thread takes one small batch into the library per
// turn of its event loop, a few milliseconds each, so it keeps answering
// however fast the disk is.
class TShelfImport : public QObject {
    Q_OBJECT
public:
    TShelfImport(TLibrary* library, QObject* parent);
    ~TShelfImport() override;

    // Files as they are (any name), folders with every book under them.
    void Start(const QStringList& paths);
    // Stops the walk; the books taken in so far stay.
    void Cancel();
    bool Running() const { return FRunning; }
    int Found() const { return FFound; }
    int Added() const { return FAdded; }

signals:
    // Books met so far, some of them now on the shelf.
    void Progress(int found);
    void Finished(int found, int added, bool cancelled);

private:
    // Between the walk and the window: batches waiting, and whether the
    // walk has ended. The walk waits while enough batches wait already.
    struct TQueue {
        std::mutex Lock;
        std::condition_variable Room;
        std::deque<std::vector<TFoundBook>> Batches;
        bool Ended = false;
        bool Whole = true;
    };

    void TakeBatch();
    void End(bool cancelled);

    TLibrary* FLibrary;
    TBackgroundTask FTask;
    QTimer* FTimer;
    std::shared_ptr<TQueue> FQueue;
    bool FRunning = false;
    int FFound = 0;
    int FAdded = 0;
};
