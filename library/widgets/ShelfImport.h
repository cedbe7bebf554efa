#pragma once

#include <QObject>
#include <QStringList>

#include "library/ShelfBook.h"
#include "platform/BackgroundTask.h"

class TLibrary;

// Books brought onto the shelf from files and folders: the folders are
// walked and the files' first bytes read off the window's thread; the
// library takes them in batches on it, a few milliseconds each.
class TShelfImport : public QObject {
    Q_OBJECT
public:
    TShelfImport(TLibrary* library, QObject* parent);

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
    void TakeBatch(std::vector<TFoundBook>& batch);
    void End(bool cancelled);

    TLibrary* FLibrary;
    TBackgroundTask FTask;
    bool FRunning = false;
    int FFound = 0;
    int FAdded = 0;
};
