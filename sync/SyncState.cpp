#include "sync/SyncState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/AtomicFile.h"

namespace {

QJsonObject ObjectOf(const QByteArray& record)
{
    return QJsonDocument::fromJson(record).object();
}

QByteArray BytesOf(const QJsonValue& value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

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
            if (std::optional<TSyncBook> record = syncrecord::ReadBook(BytesOf(base.value(QLatin1String("record"))))) {
                state.Books[it.key()] = {*record, base.value(QLatin1String("etag")).toString().toUtf8()};
            }
        } catch (const TSyncError&) {
            // That book merges as if for the first time.
        }
    }
    if (root.contains(QLatin1String("bookmarks"))) {
        try {
            state.Bookmarks = syncrecord::ReadBookmarks(BytesOf(root.value(QLatin1String("bookmarks"))));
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
                                      {"record", ObjectOf(syncrecord::Write(base.Record))}});
    }
    QJsonObject root{{"format", syncrecord::Format}, {"account", Account}, {"books", books}};
    if (Bookmarks) {
        root.insert(QLatin1String("bookmarks"), ObjectOf(syncrecord::Write(*Bookmarks)));
    }
    platform::writeFileAtomically(fileName, QJsonDocument(root).toJson(QJsonDocument::Compact));
}
