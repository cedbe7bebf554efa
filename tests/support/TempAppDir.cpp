/*
 * Points the program directory override at a fresh temporary folder while an instance lives, and
 * reads and writes files there by name.
 */
#include "tests/support/TempAppDir.h"

#include <QFile>
#include <stdexcept>

#include "platform/AppPaths.h"

TempAppDir::TempAppDir()
    : previous_(platform::executableDirectoryOverride())
{
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary program directory");
    }
    // The override changes only after the folder exists; the destructor restores the saved value.
    platform::setExecutableDirectoryOverride(path());
}

TempAppDir::~TempAppDir()
{
    platform::setExecutableDirectoryOverride(previous_);
}

QString TempAppDir::path() const
{
    return dir_.path() + '/';
}

QString TempAppDir::file(const QString& name) const
{
    return path() + name;
}

QString TempAppDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file");
    }
    return f.fileName();
}

QByteArray TempAppDir::read(const QString& name) const
{
    QFile f(file(name));
    // A missing file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}
