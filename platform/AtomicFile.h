#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace platform {

// Replaces fileName by bytes, or leaves it exactly as it was: the bytes go
// to a temporary file beside it that is renamed over the old one only once
// it is complete on disk. A full disk or a crash in between must never
// leave the user with a truncated settings or bookmark file. A file whose
// owner took away its write permission is not replaced, not even by root:
// the user marked it read-only on purpose. Temporaries that killed saves of
// the same file left beside it are removed once surely abandoned. Throws
// std::runtime_error naming the file and the system's reason.
void writeFileAtomically(const QString& fileName, const QByteArray& bytes);

// The error writeFileAtomically throws: "无法保存文件 <file>：<reason>".
std::runtime_error saveError(const QString& fileName, const QString& reason);

} // namespace platform
