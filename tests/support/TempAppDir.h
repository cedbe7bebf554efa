#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program directory: while it lives, the program directory and
// the data directory both point into it. Nested instances restore the outer
// one when they end.
class TempAppDir {
public:
    TempAppDir();
    ~TempAppDir();
    TempAppDir(const TempAppDir&) = delete;
    TempAppDir& operator=(const TempAppDir&) = delete;

    // The directory with a trailing '/'.
    QString path() const;
    // Full path of a file inside the directory.
    QString file(const QString& name) const;
    // Writes bytes to a file inside the directory and returns its full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
