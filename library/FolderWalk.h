#pragma once

#include <QString>
#include <atomic>
#include <functional>

// Every book file (".txt", any case) in a folder and its subfolders, for an
// import. Links to folders are followed once each, so a link that loops
// back is met once and goes no further; fifos, devices and sockets are
// passed by without being opened, and folders that cannot be read are left
// out. Nothing here waits on anything but the disk.
class TFolderWalk {
public:
    using Found = std::function<void(const QString& path)>;

    // Calls `found` with each book's path, until the walk ends or `cancel`
    // is set. Returns whether it ended by itself.
    static bool Walk(const QString& root, const std::atomic<bool>& cancel, const Found& found);

    static bool IsBookName(const QString& name);
};
