/*
 * Test support that stands in for one reading computer, with its own temporary data folder,
 * library, bookmark file, sync state and copy of a generated novel. `Read` records a place in the
 * library. `Sync` asks `TSyncLocal` for a job, runs one `TSyncRound` over a `TWebDavClient`,
 * stores the round's error, and passes the outcome back to `TSyncLocal::Apply`. `Bookmarks` and
 * `SetBookmarks` read and rewrite the bookmark file directly, the way the reader's own bookmark
 * file would change. Several computers built this way and pointed at one server act out syncing
 * between machines.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "bookmarks/Bookmake.h"
#include "library/Library.h"
#include "sync/SyncLocal.h"
#include "sync/SyncRound.h"
#include "tests/support/DavServer.h"

// A novel of about 150 KB, long enough for a head of full length.
inline QByteArray SampleNovel()
{
    QByteArray text;
    // The size is checked only after a whole chapter (a heading plus 40 lines), so the text always
    // ends on a chapter boundary and goes somewhat past 150,000 bytes.
    for (int chapter = 1; text.size() < 150'000; ++chapter) {
        text += QStringLiteral("第%1章 风起\n").arg(chapter).toUtf8();
        for (int line = 0; line < 40; ++line) {
            text += QStringLiteral("　　他抬头看了看天色，第%1章第%2行。\n").arg(chapter).arg(line).toUtf8();
        }
    }
    return text;
}

// The novel written at `path`, its folders made.
inline void WriteNovel(const QString& path)
{
    // Makes the parent folders first, so nested book paths work inside the temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(SampleNovel());
}

// One computer that reads and syncs: its own data folder with a library,
// bookmarks and sync state, and its own copy of the book, wherever it put
// it.
class TSyncComputer {
public:
    TSyncComputer(const QString& name, const QString& bookPath)
        : Device{name + QStringLiteral("-id"), name, 0}
    {
        // The book lives inside this computer's own folder; each computer can pass a different
        // relative path for the same content.
        Book = Dir.filePath(bookPath);
        WriteNovel(Book);
        Library = std::make_unique<TLibrary>(Dir.filePath(QStringLiteral("Library.db")));
        Local = std::make_unique<TSyncLocal>(
            *Library, TSyncLocal::TFiles{Dir.filePath(QStringLiteral("Bookmark.xml")),
                                         Dir.filePath(QStringLiteral("Sync.json"))});
    }

    // The reader reached `position` at `time`.
    void Read(int position, qint64 time)
    {
        TBookPlace place;
        place.FileName = Book;
        place.Position = position;
        // Percent and chapter follow from the position: 10,000 gives 10.0 percent and chapter 10,
        // because of integer division.
        place.Percent = position / 1000.0;
        place.Chapter = QStringLiteral("第%1章").arg(position / 1000);
        place.LastRead = time;
        // A failed record ends only this call; the calling test goes on, marked as failed.
        ASSERT_TRUE(Library->Record(place));
    }
    // Gives position 0 when the library has no entry for the book.
    int Position() { return Library->Find(Book).value_or(TBookPlace()).Position; }
    qint64 Id() { return Library->BookId(Book).value_or(0); }

    // The password can be overridden, so a test can sync with a wrong one.
    TSyncAccount Account(const QString& url, const QString& password = TDavServer::Password) const
    {
        return {url, TDavServer::User, password};
    }

    // One round of everything, or of the book on show alone.
    TSyncLocal::TApplied Sync(const QString& url, std::optional<qint64> held = {}, bool onlyTheBook = false,
                              TSyncOutcome* result = nullptr, std::function<void(TSyncRound&)> setUp = {},
                              bool bookmarkDialogOpen = false)
    {
        // With `onlyTheBook` the job is narrowed to this book's library id; otherwise it covers
        // everything.
        const TSyncJob job = Local->Job(Account(url), Device, onlyTheBook ? std::optional(Id()) : std::nullopt);
        TWebDavClient client(job.Account);
        // Short timeouts keep a round against a hanging server well under the fault tests'
        // 10-second bound.
        client.SetTimeouts(2000, 3000);
        std::atomic<bool> cancel{false};
        TSyncRound round(client, cancel);
        // Short pauses between retries keep rounds against failing servers quick.
        round.RetryPauseMs = 50;
        if (setUp) {
            // The hook runs before `Run`, so callbacks such as `BeforeWrite` are in place for the
            // whole round.
            setUp(round);
        }
        const TSyncOutcome outcome = round.Run(job);
        if (result) {
            *result = outcome;
        }
        // Empty after a round with no error; each round overwrites it.
        Error = outcome.Error.value_or(QString());
        // `held` names the book on show. The server tests show such a book is not moved but
        // offered, and an open bookmark dialog holds back incoming bookmarks.
        return Local->Apply(job, outcome, held, bookmarkDialogOpen);
    }

    // Rereads the bookmark file on each call, so it sees whatever the last `Apply` wrote.
    QStringList Bookmarks()
    {
        TBookmark file;
        file.FileName = Dir.filePath(QStringLiteral("Bookmark.xml"));
        file.Load();
        QStringList titles;
        for (int i = 0; i < file.FBook->Count(); ++i) {
            titles << file.FBook->Get(i)->Title;
        }
        return titles;
    }
    void SetBookmarks(const QStringList& titles)
    {
        TBookmark file;
        file.FileName = Dir.filePath(QStringLiteral("Bookmark.xml"));
        file.Load();
        file.FBook->Clear();
        for (const QString& title : titles) {
            TBaseBookmark* mark = file.FBook->NewItem();
            mark->Title = title;
            // The position comes from the title length: a one-character title gets "100".
            mark->Pos = QString::number(title.size() * 100);
        }
        file.Save();
    }

    // Declared first, so the folder exists before the constructor body builds paths in it.
    // `Library` comes before `Local`, so `Local` is destroyed first.
    QTemporaryDir Dir;
    TSyncDevice Device;
    QString Book;
    std::unique_ptr<TLibrary> Library;
    std::unique_ptr<TSyncLocal> Local;
    QString Error;
};
