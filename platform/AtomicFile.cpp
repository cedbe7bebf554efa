#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

std::runtime_error saveError(const QString& fileName, const QString& reason)
{
    return std::runtime_error(QStringLiteral("无法保存文件 %1：%2")
                                  .arg(QDir::toNativeSeparators(fileName), reason)
                                  .toStdString());
}

void writeFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    const QFileInfo info(fileName);
    if (info.isFile() && !info.permissions().testFlag(QFileDevice::WriteOwner)) {
        throw saveError(fileName, QStringLiteral("文件是只读的"));
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw saveError(fileName, file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw saveError(fileName, reason);
    }
    if (!file.commit()) {
        throw saveError(fileName, file.errorString());
    }
}

} // namespace platform
