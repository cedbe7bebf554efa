/*
 * Loads and saves the last agreed state as one JSON object: the account, each book's base record
 * with its ETag under its record key, and the bookmarks. Load tolerates damage piece by piece. An
 * unreadable file gives an empty state, and a book entry or bookmarks entry that fails to parse is
 * dropped on its own. Save builds the whole object again from memory and writes it in one atomic
 * write.
 */
#include "sync/SyncState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/AtomicFile.h"

TSyncState TSyncState::Load(const QString& fileName)
{
    TSyncState state;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return state;
    }
    // Invalid JSON gives a null document whose object() is empty, so every value read below comes
    // back absent or empty.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    state.Account = root.value(QLatin1String("account")).toString();
    const QJsonObject books = root.value(QLatin1String("books")).toObject();
    for (auto it = books.begin(); it != books.end(); ++it) {
        const QJsonObject base = it.value().toObject();
        try {
            const QJsonObject saved = base.value(QLatin1String("record")).toObject();
            if (std::optional<TSyncBook> record = syncrecord::BookFrom(saved)) {
                // A book for which BookFrom returns nothing is skipped. Its ETag is stored as the
                // UTF-8 bytes of the saved string, mirroring Save.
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
    platform::writeFileAtomically(fileName, QJsonDocument(root).toJson(QJsonDocument::Compact));
}
