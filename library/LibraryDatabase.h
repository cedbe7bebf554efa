#pragma once

#include <QString>
#include <memory>

#include "library/Sqlite.h"

// Library.db opened for use: in write-ahead-log mode, its schema brought up
// to date step by step from whatever version wrote it.
//
// A file that is not a database or fails its check is moved aside under a
// dated name and a new one is started; Notice() then says so in one line.
// A file that cannot be opened or written (a read-only folder, a full disk)
// gives way to a database in memory: the books open all the same, and
// Persistent() tells the owner not to count on anything being kept.
class TLibraryDatabase {
public:
    explicit TLibraryDatabase(const QString& fileName);

    sqlite::TDatabase& Db() { return *FDb; }
    bool Persistent() const { return FPersistent; }
    // Where a damaged file was moved; empty when none was.
    const QString& DamagedCopy() const { return FDamagedCopy; }
    // One line for the reader when the file was moved aside, else empty.
    QString Notice() const;

    // The schema version this release writes.
    static int SchemaVersion();

private:
    enum class TOpened { Yes, Damaged, No };
    TOpened Open(const QString& fileName);
    void OpenInMemory(const QString& fileName);
    void MoveAside(const QString& fileName);

    std::unique_ptr<sqlite::TDatabase> FDb;
    bool FPersistent = true;
    QString FDamagedCopy;
};
