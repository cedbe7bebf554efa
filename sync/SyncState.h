#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

#include "sync/SyncRecord.h"

// What this computer last agreed with the server, so the next merge can
// tell which side moved: each book's record as both held it and its
// version there, and the bookmarks. Kept in a file of ours. A missing or
// damaged file only makes the next sync a first one: nothing is lost.
struct TSyncState {
    struct TBookBase {
        TSyncBook Record;
        QByteArray ETag;
    };
    // The server and user the bases were agreed with; another account
    // starts afresh.
    QString Account;
    std::map<QString, TBookBase> Books; // by record key
    std::optional<TSyncBookmarks> Bookmarks;

    static TSyncState Load(const QString& fileName);
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const QString& fileName) const;
};
