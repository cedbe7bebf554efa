#pragma once

#include <QString>
#include <QtGlobal>

namespace arx {

// What a name turned out to hold when it was opened for reading.
enum class TFileState {
    Regular,    // a regular file, open (a symbolic link to one too)
    Missing,    // nothing under the name, or a path through a non-folder
    NotRegular, // a folder, a device, a fifo or a socket: not opened, or closed again
    Unreadable, // there, but it could not be opened or read
};

// A file opened to be read whole, and only when it is a regular file. The
// kind is checked before the open and again on the opened descriptor, as
// the name may be replaced in between: opening a fifo waits for a writer
// that may never come, reading a device may never end, and opening some
// (a tape, a serial line) acts on them. The open itself never waits.
class TRegularFile {
public:
    explicit TRegularFile(const QString& FileName);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    TFileState State() const { return FState; }
    // The size of the opened file when it was opened; 0 unless Regular.
    qint64 Size() const { return FSize; }

    // Reads from the start up to Size bytes, fewer only at the end of the
    // file: a signal or a short read does not stop it early. -1 on a read
    // error, after which State is Unreadable; 0 unless Regular.
    qint64 Read(char* Buffer, qint64 Size);

private:
    int FFd = -1;
    TFileState FState = TFileState::Missing;
    qint64 FSize = 0;
};

} // namespace arx
