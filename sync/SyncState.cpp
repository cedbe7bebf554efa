#include "sync/SyncState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AtomicFile.h"

TSyncState TSyncState::Load(const QString& fileName)
{
    TSyncState state;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return state;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    state.Account = root.value(QLatin1String("account")).toString();
    const QJsonObject books = root.value(QLatin1String("books")).toObject();
    for (auto it = books.begin(); it != books.end(); ++it) {
        const QJsonObject base = it.value().toObject();
        try {
            const QJsonObject saved = base.value(QLatin1String("record")).toObject();
            if (std::optional<TSyncBook> record = syncrecord::BookFrom(saved)) {
                state.Books[it.key()] = {*record, base.value(QLatin1String("etag")).toString().toUtf8()};
            }
        } catch (const TSyncError&) {
            // That book merges as if for the first time.
        }
    }
    if (root.contains(QLatin1String("bookmarks"))) {
        try {
            state.Bookmarks = syncrecord::BookmarksFrom(root.value(QLatin1String("bookmarks")).toObject());
        } catch (const TSyncError&) {
        }
    }
    return state;
}

void TSyncState::Save(const QString& fileName) const
{
    QJsonObject books;
    for (const auto& [key, base] : Books) {
        books.insert(key, QJsonObject{{"etag", QString::fromUtf8(base.ETag)},
                                      {"record", syncrecord::ToJson(base.Record)}});
    }
    QJsonObject root{{"format", syncrecord::Format}, {"account", Account}, {"books", books}};
    if (Bookmarks) {
        root.insert(QLatin1String("bookmarks"), syncrecord::ToJson(*Bookmarks));
    }
    // Replaced whole, but not flushed to the disk: a state lost to a power
    // cut only makes the next sync a first one, which loses nothing, and
    // the window should not wait on the disk after every round.
    const QString temporary = fileName + QStringLiteral(".new");
    QFile file(temporary);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw platform::saveError(fileName, file.errorString());
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        throw platform::saveError(fileName, reason);
    }
}
